// Control and command numbers of the work-area selector's dialogs, shared
// by the selector, its workers and its printing.
#pragma once

enum wasel_control : int {
    WASL_PROMPT = 14000,
    WASL_SORT = 14001,
    WASL_HELP = 14002,
    WASL_IMPORT = 14008,
    WASL_INFO_CAPTION = 14007,
    WASL_LIST_SINGLE = 14009,
    WASL_LIST_MULTI = 14010,
    WASL_COUNT = 14011,
    WASL_INFO_LIST = 14012,
    WASL_NAME_EDIT = 14013,
    WASL_REMOVE = 14014,
    WASL_CHOSEN = 14015,
    WASL_DELETE = 14016,
    WASL_ADD = 14021,
    WASL_PRINT = 14026,
    WASL_FORMAT_GROUP = 14027,
    WASL_FORMAT = 14028,
    WASL_DIR_GROUP = 14180,
    WASL_PROJECT_LABEL = 14181,
    WASL_PROJECT_NAME = 14182,
    WASL_WORKSPACE_LABEL = 14183,
    WASL_WORKSPACE_NAME = 14184,
    WASL_WORKSPACE_LIST = 14185,
    WASL_PATH_LABEL = 1088,
    WASL_FOLDER_LIST = 1121,
    WASL_DRIVE_LABEL = 1091,
    WASL_DRIVE_LIST = 1137,
};

// Commands the selector posts to itself.
enum wasel_command : int {
    WASL_CMD_FOLDER_CHANGED = 757,
    WASL_CMD_IMPORT_DONE = 800,
};
