# Builds the web interface with Vite into OUT_DIR.
#   cmake -DNODE=<node> -DWEB_DIR=<apps/desktop/web> -DOUT_DIR=<dir> -P web_build.cmake
set(vite ${WEB_DIR}/node_modules/vite/bin/vite.js)
if(NOT EXISTS ${vite})
  message(FATAL_ERROR "The web interface's packages are missing: run scripts/setup (npm ci in apps/desktop/web).")
endif()
execute_process(
  COMMAND ${NODE} ${vite} build --outDir ${OUT_DIR} --emptyOutDir --logLevel warn
  WORKING_DIRECTORY ${WEB_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Building the web interface failed (${status}).")
endif()
