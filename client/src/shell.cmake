# Toasts, button style and the Escape system: the shell's interface pieces.
velmorin_library(client_shell
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/toast.cpp
        ${CMAKE_CURRENT_LIST_DIR}/button_style.cpp
        ${CMAKE_CURRENT_LIST_DIR}/main/escape.cpp
    DEPS client_common engine_ecs engine_app engine_log engine_input engine_ui engine_text engine_time
         engine_asset_server
    INCLUDE ${CMAKE_CURRENT_LIST_DIR})

