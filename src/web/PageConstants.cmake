# The page's constants module (morvek-constants.js), written from the C++ headers that define
# what the page and the core share, so that the page's JavaScript never re-types a number.
#
# Included, it sets morvekPageShared and morvekPageHeaders, for the build to know what it reads.
# Run as `cmake -DSOURCE_DIR=src -DOUTPUT=file.js -P PageConstants.cmake`, it writes the module;
# -DSHARED=... (a list in the form of morvekPageShared) reads other headers, for its tests.
#
# Each entry is HEADER|KIND|NAME, the header under SOURCE_DIR:
#   enum      an enum whose every enumerator has an explicit value, written as an object of its
#             enumerators, each name's first letter in lower case as JavaScript names properties;
#   number    a constexpr whole number;
#   rect      a constexpr DialogRect, written as [x, y, width, height];
#   controls  the array of DialogControl, written as { id, kind, text, rect } each.
cmake_policy(VERSION 3.25)
set(morvekPageShared
  "app/AudioPlayer.h|enum|TrackProgress"
  "web/PageMusicReason.h|enum|MusicProblem"
  "app/SettingsDialogTemplate.h|enum|ControlKind"
  "app/SettingsDialogLogic.h|enum|DialogKey"
  "web/WebSettingsDialog.h|enum|DialogEventKind"
  "tracks/PlayerState.h|enum|PlayerAction"
  "tracks/PlayerState.h|enum|Playback"
  "web/video/PageFrames.h|enum|MorvekFramesNextResult"
  "web/WebBackdrop.h|enum|PagePictureChoice"
  "app/DisplayConsole.h|number|kEscapeKey"
  "app/SettingsDialogTemplate.h|number|kOkButtonId"
  "app/SettingsDialogTemplate.h|number|kPainBoxId"
  "app/SettingsDialogTemplate.h|rect|kSettingsClientRect"
  "app/SettingsDialogTemplate.h|controls|kSettingsControls"
  "effect/FrequencyBins.h|number|kSampleRate"
  "app/RunSequence.h|number|kExitShowEnded"
  "app/RunSequence.h|number|kExitCancelled"
  "app/RunSequence.h|number|kExitFailed")

set(morvekPageHeaders)
foreach(entry IN LISTS morvekPageShared)
  string(REGEX REPLACE "\\|.*" "" header "${entry}")
  list(APPEND morvekPageHeaders ${header})
endforeach()
list(REMOVE_DUPLICATES morvekPageHeaders)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

if(NOT DEFINED SHARED)
  set(SHARED ${morvekPageShared})
endif()

# `text` without its comments, so that a comment's words or commas are not read as code.
function(withoutComments text result)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*[^/])*\\*/" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(fail header name why)
  message(FATAL_ERROR "${header}: ${name} ${why}, as the page's constants module reads it")
endfunction()

function(lowerFirst name result)
  string(SUBSTRING "${name}" 0 1 first)
  string(SUBSTRING "${name}" 1 -1 rest)
  string(TOLOWER "${first}" first)
  set(${result} "${first}${rest}" PARENT_SCOPE)
endfunction()

# What the first group of `pattern` matches in `code`; a failure that says `name` `why` when nothing does.
function(firstMatch code pattern header name why result)
  if(NOT code MATCHES "${pattern}")
    fail("${header}" "${name}" "${why}")
  endif()
  set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The value of constexpr whole number `name` in `code`.
function(numberIn code header name result)
  firstMatch("${code}" "constexpr [A-Za-z0-9_:]+ ${name} = (-?[0-9]+);" "${header}" ${name}
             "is not a constexpr whole number" value)
  set(${result} ${value} PARENT_SCOPE)
endfunction()

# The enumerators of enum `name` in `code`, as the lines of a JavaScript object, and in
# `values` as NAME=VALUE pairs.
function(enumIn code header name result values)
  if(NOT code MATCHES "enum (class )?${name}( : [A-Za-z0-9_:]+)? {([^}]*)}")
    fail("${header}" "${name}" "is not an enum")
  endif()
  string(REPLACE "," ";" enumerators "${CMAKE_MATCH_3}")
  set(lines "")
  set(pairs "")
  foreach(enumerator IN LISTS enumerators)
    string(STRIP "${enumerator}" enumerator)
    if(enumerator STREQUAL "")
      continue()
    endif()
    if(NOT enumerator MATCHES "^([A-Za-z_][A-Za-z0-9_]*) *= *(-?[0-9]+)$")
      fail("${header}" "${name}'s ${enumerator}" "needs an explicit value")
    endif()
    lowerFirst(${CMAKE_MATCH_1} property)
    string(APPEND lines "  ${property}: ${CMAKE_MATCH_2},\n")
    list(APPEND pairs "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
  endforeach()
  set(${result} "${lines}" PARENT_SCOPE)
  set(${values} "${pairs}" PARENT_SCOPE)
endfunction()

# A DialogRect's four numbers `rect` ("0, 28, 168, 16") as a JavaScript array.
function(rectArray rect header name result)
  if(NOT rect MATCHES "^ *(-?[0-9]+), *(-?[0-9]+), *(-?[0-9]+), *(-?[0-9]+) *$")
    fail("${header}" "${name}" "is not a rectangle of four whole numbers")
  endif()
  set(${result} "[${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}]" PARENT_SCOPE)
endfunction()

# The DialogControl array `name` in `code`: each control's id and text by the constants they
# name in the same header, and its kind by the header's ControlKind.
function(controlsIn code header name result)
  string(FIND "${code}" "${name}{{" start)
  if(start EQUAL -1)
    fail("${header}" "${name}" "is not an array of controls")
  endif()
  string(SUBSTRING "${code}" ${start} -1 array)
  string(FIND "${array}" "}};" end)
  string(SUBSTRING "${array}" 0 ${end} array)
  string(REGEX MATCHALL "{[^{}]*{[^{}]*}[^{}]*}" controls "${array}")
  enumIn("${code}" "${header}" ControlKind ignored kinds)
  set(lines "")
  foreach(control IN LISTS controls)
    if(NOT control MATCHES "^{([A-Za-z0-9_]+), ControlKind::([A-Za-z]+), (\"[^\"]*\"|[A-Za-z0-9_]+), {([^}]*)}")
      fail("${header}" "${name}" "holds a control not written as {id, ControlKind::KIND, text, {rect}, ...}: ${control}")
    endif()
    set(idName ${CMAKE_MATCH_1})
    set(kindName ${CMAKE_MATCH_2})
    set(text "${CMAKE_MATCH_3}")
    set(rect "${CMAKE_MATCH_4}")
    numberIn("${code}" "${header}" ${idName} id)
    set(kind "")
    foreach(pair IN LISTS kinds)
      if(pair MATCHES "^${kindName}=(.*)$")
        set(kind ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(kind STREQUAL "")
      fail("${header}" "${name}" "names a kind ControlKind does not have: ${kindName}")
    endif()
    if(NOT text MATCHES "^\"")
      # The constant's literal as it is written: C++ and JavaScript escape a quote and a backslash alike.
      firstMatch("${code}" "constexpr char ${text}\\[\\] = (\"([^\"\\\\]|\\\\.)*\");" "${header}" ${text}
                 "is not a constexpr string" text)
    endif()
    rectArray("${rect}" "${header}" "${name}" rectText)
    string(APPEND lines "  Object.freeze({ id: ${id}, kind: ${kind}, text: ${text}, rect: Object.freeze(${rectText}) }),\n")
  endforeach()
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

set(module "// Written by src/web/PageConstants.cmake from the show's C++ headers: change those, not this.\n")
foreach(entry IN LISTS SHARED)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 header)
  list(GET fields 1 kind)
  list(GET fields 2 name)
  file(READ "${SOURCE_DIR}/${header}" code)
  withoutComments("${code}" code)
  string(APPEND module "\n// ${name} in ${header}.\n")
  if(kind STREQUAL "enum")
    enumIn("${code}" "${header}" ${name} lines ignored)
    string(APPEND module "export const ${name} = Object.freeze({\n${lines}});\n")
  elseif(kind STREQUAL "number")
    numberIn("${code}" "${header}" ${name} value)
    string(APPEND module "export const ${name} = ${value};\n")
  elseif(kind STREQUAL "rect")
    firstMatch("${code}" "constexpr DialogRect ${name}{([^}]*)};" "${header}" ${name} "is not a constexpr DialogRect"
               numbers)
    rectArray("${numbers}" "${header}" "${name}" rect)
    string(APPEND module "export const ${name} = Object.freeze(${rect});\n")
  elseif(kind STREQUAL "controls")
    controlsIn("${code}" "${header}" ${name} lines)
    string(APPEND module "export const ${name} = Object.freeze([\n${lines}]);\n")
  else()
    message(FATAL_ERROR "PageConstants.cmake: ${entry} has no kind it knows (enum, number, rect, controls)")
  endif()
endforeach()

# Rewritten only when it changes, so that an edit elsewhere in a header rebuilds nothing.
file(WRITE "${OUTPUT}.new" "${module}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
