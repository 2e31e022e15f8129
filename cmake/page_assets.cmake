# embed_page_assets(HEADER NAMESPACE ASSET...): the pages' templates, styles
# and scripts stay real files beside their code; the build embeds each in the
# generated header HEADER (under the current binary folder's generated/) as
# one raw string named from its file name (page.html as kPageHtml,
# tournament.js as kTournamentJs, ...) in NAMESPACE.
include_guard(GLOBAL)

function(embed_page_assets header namespace)
  set(assets ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${assets})
  file(RELATIVE_PATH made_by ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set(text "// Made by ${made_by} from the pages' files.\n")
  string(APPEND text "#pragma once\n\nnamespace ${namespace} {\n")
  foreach(asset IN LISTS assets)
    file(READ ${asset} content)
    string(FIND "${content}" ")asset\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${asset} holds the text that ends its raw string: )asset\"")
    endif()
    set(name "")
    string(REPLACE "." ";" words ${asset})
    foreach(word IN LISTS words)
      string(SUBSTRING ${word} 0 1 first)
      string(TOUPPER ${first} first)
      string(SUBSTRING ${word} 1 -1 rest)
      string(APPEND name "${first}${rest}")
    endforeach()
    string(APPEND text "inline constexpr char k${name}[] = R\"asset(${content})asset\";\n")
  endforeach()
  string(APPEND text "\n}  // namespace ${namespace}\n")
  # Written through configure_file so that an unchanged header keeps its time
  # and nothing that includes it rebuilds.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${header}.new "${text}")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/${header}.new
                 ${CMAKE_CURRENT_BINARY_DIR}/generated/${header} COPYONLY)
endfunction()
