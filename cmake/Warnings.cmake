add_library(orvane_warnings INTERFACE)
target_compile_options(orvane_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<BOOL:${ORVANE_WERROR}>:-Werror>)

add_library(orvane_options INTERFACE)
# qpdf prints a #warning in every unit without this.
target_compile_definitions(orvane_options INTERFACE POINTERHOLDER_TRANSITION=4)
if(ORVANE_SANITIZE)
    target_compile_options(orvane_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(orvane_options INTERFACE -fsanitize=address,undefined)
endif()
if(ORVANE_SANITIZE_THREAD)
    target_compile_options(orvane_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(orvane_options INTERFACE -fsanitize=thread)
endif()
if(ORVANE_FUZZ)
    # Coverage for libFuzzer in everything it reaches, in the form GCC gives it; the fuzz targets
    # link libFuzzer's driver from clang's runtime. (clang 14 cannot compile qpdf's headers against
    # GCC 12's C++20 library.)
    target_compile_options(orvane_options INTERFACE -fsanitize=address
        -fsanitize-coverage=trace-pc,trace-cmp -fno-omit-frame-pointer)
    target_link_options(orvane_options INTERFACE -fsanitize=address)
endif()
