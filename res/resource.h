// Resource identifiers of the program and of its language libraries.
// Plain #defines: the resource compiler reads this file too.
#pragma once

// The wizard dialog.
#define IDD_SETUP_DIALOG        102

// The program's icon.
#define IDR_MAINFRAME           128

// Pictures.
#define IDB_BACKGROUND          130   // window face and shape; magenta is cut away
#define IDB_BUTTON_NORMAL       131
#define IDB_BUTTON_PRESSED      132
#define IDB_BUTTON_HOVER        133
#define IDB_CLOSE_NORMAL        134
#define IDB_CLOSE_HOVER         135
#define IDB_CLOSE_DISABLED      136
#define IDB_CHECK_OFF           142
#define IDB_CHECK_ON            143

// Controls of the wizard dialog (besides IDOK, the Finish button, and
// IDCANCEL, the Cancel button).
#define IDC_INSTALL             1000  // Install, or Remove in uninstall mode
#define IDC_STATUS              1001
#define IDC_DETAIL              1002
#define IDC_PROGRESS            1003
#define IDC_CLOSE               1004
#define IDC_TITLE               1005
#define IDC_LAUNCH              1008

// The wizard's texts; every language library (lang/setupXXX.rc) carries all
// of them. The numbers never change: texts are loaded by number, and setup
// may meet the language library of an earlier release.
#define IDS_INSTALL             1
#define IDS_CANCEL              2
#define IDS_FINISH              3
#define IDS_INSTALL_DETAIL      4
#define IDS_INSTALL_READY       5
#define IDS_COPYING             6
#define IDS_INSTALL_DONE        7
#define IDS_CLICK_FINISH        8
#define IDS_INSTALL_FAILED      9
#define IDS_REMOVE              10
#define IDS_REMOVE_READY        11
#define IDS_REMOVE_DETAIL       12
#define IDS_REMOVING            13
#define IDS_REMOVE_FAILED       14
#define IDS_REMOVE_DONE         15
#define IDS_INSTALL_WORKING     16
#define IDS_REMOVE_WORKING      17
#define IDS_RESTART_NOW         18
#define IDS_RESTART_LATER       19
#define IDS_LAUNCH_NOW          20
// Why an install failed, on the failure screen; %1 is the file, the key or
// the folder. A library without them shows the screen without a reason.
#define IDS_FAIL_MISSING_FILE   21
#define IDS_FAIL_SETTING        22
#define IDS_FAIL_FOREIGN_FOLDER 23
#define IDS_FAIL_COPY           24
// The finished screen of an install whose files in use wait for a restart.
#define IDS_INSTALL_RESTART     25
// Why an install over an earlier release was refused, nothing changed.
#define IDS_FAIL_NO_SPACE       26
#define IDS_FAIL_IN_USE         27
#define IDS_FAIL_SERVICE        28
// The finished screen of an uninstall whose rest waits for a restart.
#define IDS_REMOVE_RESTART      29
// Setup was started without administrator rights (and could not get them).
#define IDS_NEEDS_ADMINISTRATOR 30
// Why an install over an earlier release was refused: %1 is a program of it
// that did not close when asked.
#define IDS_FAIL_APP_RUNNING    31
// Why the uninstall wizard removed nothing: %1, the install folder, holds no
// installation of this product.
#define IDS_REMOVE_NOTHING      32
// What a screen reader reads for the close button, which shows a picture.
#define IDS_CLOSE               33
// Why an install failed after the swap and was undone: the new release's
// Programs-list entry could not be written.
#define IDS_FAIL_NOT_REGISTERED 34
// Why an install was refused before any change: %1 names a file of the
// package and what is wrong with it, measured against the release's record.
#define IDS_FAIL_DAMAGED        35
#define IDS_FIRST               IDS_INSTALL
#define IDS_LAST                IDS_FAIL_DAMAGED
// The record of the package (engine/release/package_record.h): a slot the
// build leaves, which the release command fills.
#define IDR_PACKAGE_RECORD      200
// The program's own text, in English, for when no language library loads:
// the wizard cannot show its window without one.
#define IDS_NO_LANGUAGE_LIBRARY 100
