// The English texts that the program itself uses besides the English
// language library: the reasons of a failed install, which the setup log
// writes in English whatever the user's language. Plain #defines: the
// resource compiler reads this file too, so the library and the log can
// never say different things.
#pragma once

#define TEXT_FAIL_MISSING_FILE   "The installation package is missing the file %1."
#define TEXT_FAIL_SETTING        "The setting %1 in setup.ini cannot be used."
#define TEXT_FAIL_FOREIGN_FOLDER "The folder %1 belongs to other software. Nothing was installed."
#define TEXT_FAIL_COPY           "Files could not be copied. Close running programs and try again."
#define TEXT_FAIL_NO_SPACE       "There is not enough free space in %1 for the new release beside the installed one. Nothing was changed."
#define TEXT_FAIL_IN_USE         "The folder %1 is in use by another program. Close it and try again. Nothing was changed."
#define TEXT_FAIL_SERVICE        "The service of the installed release could not be stopped or installed. Nothing was changed."
#define TEXT_INSTALL_RESTART     "Restart the computer to complete the installation."
#define TEXT_REMOVE_RESTART      "Restart the computer to complete the removal."
#define TEXT_FAIL_APP_RUNNING    "The program %1 did not close when asked. Close it and try again. Nothing was changed."
#define TEXT_REMOVE_NOTHING      "There is no installation of this product in %1. Nothing was removed."
#define TEXT_FAIL_NOT_REGISTERED "The new release could not be registered with Windows. Nothing was changed."
#define TEXT_FAIL_DAMAGED        "The installer's integrity check has failed: %1. Nothing was changed. Download the installation package again."
#define TEXT_NEEDS_ADMINISTRATOR "Setup needs administrator rights to change this computer. Start it again as an administrator. Nothing was changed."
