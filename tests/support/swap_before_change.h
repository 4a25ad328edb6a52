// The race the test variant of setup.exe makes before its N-th change
// (tests/support/end_after_change.cpp): a user who may change a folder of
// the install folder swaps it for a link to a folder elsewhere while setup
// walks, removes or moves the tree.
//
// SETUP_SWAP_INSTALL_DIR names the install folder, SETUP_SWAP_FOLDER a folder
// below it (Data\sub), SETUP_SWAP_DECOY the folder the link leads to. The
// folder is swapped wherever the run has moved it by then: in the install
// folder or in a tagged folder beside it (~up, ~ol, ~rm...). The real folder
// goes to "<decoy>~swapped<k>" (the test removes it). Under Wine a Unix
// symbolic link stands in for the junction a user would make on Windows:
// Wine 8 makes none for a Windows program (CreateSymbolicLinkW answers TRUE
// and makes nothing; FSCTL_SET_REPARSE_POINT fails with error 50), so the
// variant runs /bin/ln through drive Z:.
//
// Once the N-th change is near, the event kSwapReachedEvent (made by the
// test) is set, whether or not a folder was there to swap: the test then
// knows that the run reached that point.
#pragma once

// Swaps the folder (every real one found) for a link, then sets the event.
// Called once, from inside a wrapped call: it makes no wrapped call itself.
void SwapFolderForLink();
