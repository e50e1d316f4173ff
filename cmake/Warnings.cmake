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
