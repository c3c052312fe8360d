// Where the file dialogs start, decided here for every one of them
// (AfxFileDialog asks before it shows a dialog, and tells where it was left):
//
//   1. the folder the request names;
//   2. a dialog of a kind ("Import"): where the last one of that kind was left;
//   3. a name to start on that is a full path (Save As of a library with a
//      file): that file's folder;
//   4. the folder of the main window's library, when it has a file;
//   5. where the last dialog of the run was left;
//   6. else the current folder.
#pragma once

#include <span>

#include "platform/framework/Prompt.h"

class CDocTemplate;

// Asks for a file name with the Open or Save As dialog: the filter of each
// template given, then "All Files (*.*)"; starts on fileName. FALSE when cancelled.
BOOL AfxPromptFileName(CString& fileName, const CString& title, BOOL open, std::span<CDocTemplate* const> templates);

// The folder of the main window's library; empty while it has no file.
CString AfxActiveDocumentFolder();

CString AfxFileDialogStartFolder(const FileDialogRequest& request);
void AfxFileDialogLeft(const FileDialogRequest& request, const FileDialogResult& result);
