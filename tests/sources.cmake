# The test sources that both platforms' builds compile: the portable core's tests and the tests of
# the dynamic-DNS client. tests/CMakeLists.txt and tests/windows.cmake add each platform's own files.
set(QUORVEL_CORE_TEST_SOURCES
    platform/text_test.cpp
    accounts/split_text_test.cpp
    accounts/account_file_test.cpp
    accounts/account_file_lines_test.cpp
    accounts/account_file_change_test.cpp
    accounts/file_encoding_test.cpp
    app/program_test.cpp
    app/command_line_test.cpp
    app/account_commands_test.cpp
    ui/editing_commands_test.cpp
    accounts/account_entry_test.cpp
    ui/window_layout_test.cpp
    ddns/run_notices_test.cpp
    ddns/own_public_address_test.cpp
)
set(QUORVEL_DDNS_TEST_SOURCES
    support/loopback_http_server.cpp
    platform/url_test.cpp
    platform/redirect_test.cpp
    platform/authorization_test.cpp
    ddns/update_request_test.cpp
    ddns/update_request_wire_test.cpp
    ddns/http_fetch_test.cpp
    ddns/public_address_test.cpp
    ddns/update_answer_test.cpp
    ddns/update_ledger_test.cpp
    ddns/status_text_test.cpp
    ddns/ip_address_test.cpp
    app/headless_update_test.cpp
    app/headless_account_file_test.cpp
    app/headless_answers_test.cpp
    app/headless_quiet_test.cpp
    app/status_command_test.cpp
    ui/event_map_test.cpp
    ui/event_map_close_test.cpp
)
# The batch run's cases that every front end runs on its own list (its file in ddns/linux/ or
# ddns/windows/ supplies the list).
set(QUORVEL_FRONT_END_TEST_SOURCES
    support/loopback_http_server.cpp
    ddns/update_run_test.cpp
)
