# The libFuzzer build (make fuzz): the core and the fuzz targets compiled by clang with coverage
# for libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer; the targets link libFuzzer's
# driver. libFuzzer's coverage comes from clang only.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVANE_FUZZ needs clang with libFuzzer (make fuzz uses clang-16)")
endif()
target_compile_options(orvane_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
target_link_options(orvane_options INTERFACE -fsanitize=address,undefined)

# Headers this build reads in place of the installed ones.
set(ORVANE_FUZZ_HEADERS "${CMAKE_BINARY_DIR}/fuzz-headers")
target_include_directories(orvane_options SYSTEM BEFORE INTERFACE "${ORVANE_FUZZ_HEADERS}")

# omp.h comes from LLVM's OpenMP (libomp-16-dev): GCC's own uses attributes clang does not know.
# The core still links GNU's runtime, tesseract's, whose few calls it makes are the same in both.

# qpdf before 11.4 defines JSON::JSON_array, which holds a std::vector<JSON>, inside JSON, where
# JSON is still incomplete. GCC accepts that; clang in C++20 instantiates the vector's constexpr
# destructor there and stops. This build reads a copy of the installed header with JSON_array
# defined after JSON (as qpdf 11.4 does); the layout is the same, so it still matches the library.
find_path(ORVANE_QPDF_INCLUDE_DIR qpdf/JSON.hh REQUIRED)
file(READ "${ORVANE_QPDF_INCLUDE_DIR}/qpdf/JSON.hh" qpdf_json)
set(array_opening "    struct JSON_array: public JSON_value\n")
string(FIND "${qpdf_json}" "${array_opening}" array_start)
if(array_start GREATER -1)
    string(SUBSTRING "${qpdf_json}" 0 ${array_start} before_array)
    string(SUBSTRING "${qpdf_json}" ${array_start} -1 from_array)
    string(FIND "${from_array}" "\n    };\n" array_length)
    math(EXPR array_length "${array_length} + 8")
    string(SUBSTRING "${from_array}" 0 ${array_length} array_definition)
    string(SUBSTRING "${from_array}" ${array_length} -1 after_array)
    string(FIND "${after_array}" "\n};\n" class_end)
    math(EXPR class_end "${class_end} + 4")
    string(SUBSTRING "${after_array}" 0 ${class_end} rest_of_class)
    string(SUBSTRING "${after_array}" ${class_end} -1 after_class)
    string(REPLACE "${array_opening}" "struct JSON::JSON_array: public JSON::JSON_value\n"
        array_definition "${array_definition}")
    # Rewritten only when it changes, so that configuring again rebuilds nothing. A fresh build
    # folder has no header folder yet, and file(COPY_FILE) makes none.
    file(MAKE_DIRECTORY "${ORVANE_FUZZ_HEADERS}/qpdf")
    file(WRITE "${CMAKE_BINARY_DIR}/JSON.hh.new"
        "${before_array}    struct JSON_array;\n${rest_of_class}${array_definition}${after_class}")
    file(COPY_FILE "${CMAKE_BINARY_DIR}/JSON.hh.new" "${ORVANE_FUZZ_HEADERS}/qpdf/JSON.hh"
        ONLY_IF_DIFFERENT)
endif()
