#include "app/AboutBox.h"

#include "resources/Resource.h"

// Nothing of its own: the base closes the box on IDOK and IDCANCEL.
const MessageMap CAboutBox::messageMap{&CDialog::messageMap, {}};

CAboutBox::CAboutBox() : CDialog(IDD_ABOUTBOX) {}
CAboutBox::~CAboutBox() = default;

void CAboutBox::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
