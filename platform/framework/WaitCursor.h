// The busy cursor, shown by the backend; needs no window.
#pragma once

// Shows the busy cursor while it lives.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();  // shows it again after a dialog took it away
};
