# Turns font6x8.txt into the firmware's glyph table (a ca65 include) and a C++ header, so the
# firmware and the F1 menu draw the same glyphs from one source.
#   cmake -DFONT_SOURCE=font6x8.txt -DASM_OUT=font6x8.inc -DHEADER_OUT=firmware_font.h -P font_generate.cmake
# The source must hold the glyphs of codes 0x20 to 0x7F in order, each a header line
# "0xNN name" followed by exactly eight rows of six '.' or '#'. Anything else stops the build.

foreach(var FONT_SOURCE ASM_OUT HEADER_OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "font_generate.cmake: ${var} is not set")
  endif()
endforeach()

set(first_code 32)
set(glyph_count 96)

file(STRINGS "${FONT_SOURCE}" lines)
set(line_number 0)
set(expected ${first_code})
set(rows_left 0)
set(asm_body "")
set(cpp_body "")

foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  set(where "${FONT_SOURCE}:${line_number}")
  if(line MATCHES "^[.#][.#][.#][.#][.#][.#]$")
    if(rows_left EQUAL 0)
      message(FATAL_ERROR "${where}: a pixel row outside a glyph (each glyph has eight rows)")
    endif()
    string(REPLACE "." "0" bits "${line}")
    string(REPLACE "#" "1" bits "${bits}")
    list(APPEND asm_rows "%${bits}")
    list(APPEND cpp_rows "0b${bits}")
    math(EXPR rows_left "${rows_left} - 1")
    if(rows_left EQUAL 0)
      list(JOIN asm_rows "," asm_text)
      list(JOIN cpp_rows ", " cpp_text)
      string(APPEND asm_body "        .byte ${asm_text} ; ${glyph_name}\n")
      string(APPEND cpp_body "    {${cpp_text}}, // ${glyph_name}\n")
    endif()
  elseif(line MATCHES "^0x([0-9A-Fa-f][0-9A-Fa-f])( (.*))?$")
    if(NOT rows_left EQUAL 0)
      message(FATAL_ERROR "${where}: the glyph before this one has fewer than eight rows")
    endif()
    math(EXPR code "0x${CMAKE_MATCH_1}")
    if(NOT code EQUAL expected)
      math(EXPR expected_hex "${expected}" OUTPUT_FORMAT HEXADECIMAL)
      message(FATAL_ERROR "${where}: glyph 0x${CMAKE_MATCH_1} found where ${expected_hex} was due")
    endif()
    set(glyph_name "0x${CMAKE_MATCH_1} ${CMAKE_MATCH_3}")
    math(EXPR expected "${expected} + 1")
    set(rows_left 8)
    set(asm_rows "")
    set(cpp_rows "")
  elseif(line MATCHES "^#" OR line STREQUAL "")
    # comments and blank lines
  else()
    message(FATAL_ERROR "${where}: neither a glyph header nor a row of six '.' or '#': '${line}'")
  endif()
endforeach()

math(EXPR end_code "${first_code} + ${glyph_count}")
if(NOT rows_left EQUAL 0)
  message(FATAL_ERROR "${FONT_SOURCE}: the last glyph has fewer than eight rows")
endif()
if(NOT expected EQUAL end_code)
  message(FATAL_ERROR "${FONT_SOURCE}: the glyphs stop before code ${end_code} (0x7F is the last)")
endif()

set(asm_text "; Generated from font6x8.txt by font_generate.cmake: edit the text file, not this one.
; ${glyph_count} glyphs for the codes ${first_code} to 127, eight rows each, pixels in bits 5 (left) to 0.
FONT_FIRST_CODE = ${first_code}
FONT_GLYPH_COUNT = ${glyph_count}
${asm_body}")

set(cpp_text "// Generated from emulator/firmware/font6x8.txt by font_generate.cmake: edit the text file.
// The glyphs of the built-in firmware, for the codes 32 to 127: eight rows each, top row
// first, the six pixels of a row in bits 5 (left) to 0.
#pragma once

#include <cstdint>

inline constexpr int FirmwareFontFirstCode = ${first_code};
inline constexpr int FirmwareFontGlyphCount = ${glyph_count};

inline constexpr uint8_t FirmwareFont[FirmwareFontGlyphCount][8] = {
${cpp_body}};
")

file(WRITE "${ASM_OUT}" "${asm_text}")
file(WRITE "${HEADER_OUT}" "${cpp_text}")
