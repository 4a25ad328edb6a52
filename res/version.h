// The setup program's own version and the names its files carry in their
// version resources. Plain #defines: the resource compiler reads this file
// too. One place: setup.exe, every language library and the tests take
// them from here.
#pragma once

#define SETUP_VERSION_MAJOR     1
#define SETUP_VERSION_MINOR     0
#define SETUP_VERSION_PATCH     0
#define SETUP_VERSION_BUILD     0
#define SETUP_VERSION_TEXT      "1.0.0.0"

#define SETUP_PRODUCT_NAME      "Strandvue"
#define SETUP_COMPANY_NAME      "Calverin"
#define SETUP_COPYRIGHT         "Copyright (C) 2026 Calverin"

// The code page of every string block: the strings are UTF-16.
#define SETUP_VERSION_CODEPAGE  1200
