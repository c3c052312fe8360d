/*
 * Turns the backend's busy cursor on and off with the object's lifetime; without a backend it does
 * nothing.
 */
#include "platform/framework/WaitCursor.h"

#include "platform/framework/Backend.h"

CWaitCursor::CWaitCursor() {
    if (Backend* backend = AfxGetBackend()) backend->SetWaitCursor(true);
}

CWaitCursor::~CWaitCursor() {
    if (Backend* backend = AfxGetBackend()) backend->SetWaitCursor(false);
}

void CWaitCursor::Restore() {
    if (Backend* backend = AfxGetBackend()) {
        backend->SetWaitCursor(false);
        backend->SetWaitCursor(true);
    }
}
