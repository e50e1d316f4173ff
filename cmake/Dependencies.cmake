find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(qpdf REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(pugixml REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
find_package(Boost REQUIRED)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
# poppler's own interface (libpoppler-private-dev, the headers of the same poppler that
# poppler-cpp wraps): its drawing takes an abort check, which poppler-cpp never passes on, so the
# page text is read through it under a deadline.
find_path(POPPLER_PRIVATE_INCLUDE_DIR PDFDoc.h PATH_SUFFIXES poppler REQUIRED)
find_library(POPPLER_LIBRARY NAMES poppler REQUIRED)
pkg_check_modules(TEXT_DRAWING REQUIRED IMPORTED_TARGET fontconfig harfbuzz harfbuzz-subset)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

if(ORVANE_BUILD_APP)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Test)
    pkg_check_modules(POPPLER_QT6 REQUIRED IMPORTED_TARGET poppler-qt6)
endif()

if(ORVANE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
find_package(benchmark QUIET)

# The programs people run (the application and the benchmarks that time it) allocate through
# mimalloc. Reading a form builds and drops tens of thousands of small objects, and mimalloc takes
# about a sixth off that beside glibc's allocator, with heaps of its own per thread for the batch.
# Nothing calls it for memory by name: it replaces malloc for the whole process, so it must be
# linked even though no symbol of it is referenced. orvane_allocator also holds the settings those
# programs make at their start (src/app/shell/ProcessAllocator.h); the core links neither and
# stays allocator-neutral. The sanitizers bring allocators of their own. The tests keep glibc's,
# whose books some read to check for growth, unless ORVANE_TEST_PROGRAM_ALLOCATOR runs them with
# the program's allocator and its settings (`make test-allocator`).
find_package(mimalloc 2 REQUIRED)
add_library(orvane_allocator STATIC ${PROJECT_SOURCE_DIR}/src/app/shell/ProcessAllocator.cpp)
target_include_directories(orvane_allocator PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(orvane_allocator PRIVATE orvane_warnings)
if(NOT ORVANE_SANITIZE AND NOT ORVANE_SANITIZE_THREAD)
    set(CMAKE_LINK_LIBRARY_USING_ALWAYS_LINKED
        "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
    set(CMAKE_LINK_LIBRARY_USING_ALWAYS_LINKED_SUPPORTED TRUE)
    target_link_libraries(orvane_allocator PUBLIC "$<LINK_LIBRARY:ALWAYS_LINKED,mimalloc>")
    target_compile_definitions(orvane_allocator PRIVATE ORVANE_WITH_MIMALLOC=1)
else()
    target_compile_definitions(orvane_allocator PRIVATE ORVANE_WITH_MIMALLOC=0)
endif()
