// The About box: the application icon, the program's name and version, and
// the notice line; closed by OK, Escape or its close box.
#pragma once

#include "platform/framework/Dialog.h"

class CAboutBox : public CDialog {
public:
    CAboutBox();
    ~CAboutBox() override;
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    void DoDataExchange(CDataExchange* dx) override;
};
