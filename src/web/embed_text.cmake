# Writes a C++ source that returns the bytes of the kit's script and style sheet.
#   cmake -DOUT=<file.cpp> -DSCRIPT=<app.js> -DSTYLE=<app.css> -P embed_text.cmake
function(dj_bytes_of path var)
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR count "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    set(${var} "${hex}" PARENT_SCOPE)
    set(${var}_COUNT ${count} PARENT_SCOPE)
endfunction()

dj_bytes_of("${SCRIPT}" script)
dj_bytes_of("${STYLE}" style)
set(text "// Generated from app.js and app.css at build time; edit those files instead.
#include \"web/page_kit.h\"

namespace dj {

namespace {
// One extra zero keeps an empty file a valid array.
constexpr unsigned char kScript[] = {
    ${script}0x00};
constexpr unsigned char kStyleSheet[] = {
    ${style}0x00};
}  // namespace

std::string_view PageKitScript() { return {reinterpret_cast<const char*>(kScript), ${script_COUNT}}; }

std::string_view PageKitStyleSheet() { return {reinterpret_cast<const char*>(kStyleSheet), ${style_COUNT}}; }

}  // namespace dj
")
file(WRITE "${OUT}.tmp" "${text}")
# Rewrite only on change so that a touched but equal kit does not rebuild the program.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
