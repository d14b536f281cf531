# The texts that the window, the version resource and the online page share; change them here
# (or with -D on the cmake command line), nowhere else.
set(VANTREL_PORTAL_URL "https://www.sina.com.cn/" CACHE STRING "Default page address")
set(VANTREL_MAKER_SITE "Vantrel Studio" CACHE STRING "The maker's site name")
set(VANTREL_MAKER_HOST "www.example.com" CACHE STRING "The maker's host name")
set(VANTREL_MAKER_HOME "https://www.example.com/" CACHE STRING "The maker's home page address")

configure_file(${CMAKE_CURRENT_LIST_DIR}/VantrelSettings.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/VantrelSettings.h @ONLY)
add_library(vantrel_settings INTERFACE)
target_include_directories(vantrel_settings INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VantrelResource.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/VantrelResource.h @ONLY)
