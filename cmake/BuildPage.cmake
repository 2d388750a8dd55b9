# Builds the page with Vite into OUT_DIR, lists the files that build produced (their names carry
# content hashes, so they are known only now) and compiles them into C_FILE as resources.
# Called by the build with: NODE UI_DIR OUT_DIR XML C_FILE COMPILER.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "NUVRA_PAGE_OUT=${OUT_DIR}"
          "${NODE}" "${UI_DIR}/node_modules/vite/bin/vite.js" build --logLevel warn
  WORKING_DIRECTORY "${UI_DIR}"
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the page build failed")
endif()

file(GLOB_RECURSE files RELATIVE "${OUT_DIR}" "${OUT_DIR}/*")
list(SORT files)
set(entries "")
foreach(file IN LISTS files)
  string(APPEND entries "    <file>${file}</file>\n")
endforeach()
file(WRITE "${XML}" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources>
  <gresource prefix=\"/org/nuvra/ide/page\">
${entries}  </gresource>
</gresources>
")
execute_process(
  COMMAND "${COMPILER}" --generate-source --manual-register --c-name nuvra_page
          --sourcedir "${OUT_DIR}" --target "${C_FILE}" "${XML}"
  RESULT_VARIABLE compiled)
if(NOT compiled EQUAL 0)
  message(FATAL_ERROR "the page could not be compiled into resources")
endif()
