// The clipboard commands of the strip view. Placeholders until the
// clipboard exchange is in: nothing is cut, copied or pasted.
#include "view/ZEBkitView.h"

void CZEBkitView::OnEditCut() {}
void CZEBkitView::OnEditCopy() {}
void CZEBkitView::OnEditPaste() {}

void CZEBkitView::OnUpdateNeedSelection(CCmdUI* ui) { ui->Enable(m_nSelected != -1); }
void CZEBkitView::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(FALSE); }
