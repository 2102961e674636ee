#include "wizard/dialogs/dlg_resizable.h"

CDlgResizable::CDlgResizable(QWidget* parent) : QDialog(parent)
{
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CDlgResizable::~CDlgResizable()
{
    if (!saved_) CDlgResizable::SaveState();
}

void CDlgResizable::InitResizable()
{
    setMinimumSize(size());
}

void CDlgResizable::PersistPlacement(prefs::Key key)
{
    placementKey_ = key;
    const QByteArray stored = prefs::ReadBinary(key);
    // restoreGeometry refuses what it did not write and keeps a window
    // whose screen is gone on one that is there.
    if (!stored.isEmpty()) restoreGeometry(stored);
}

void CDlgResizable::SaveState()
{
    saved_ = true;
    if (placementKey_) prefs::WriteBinary(*placementKey_, saveGeometry());
}
