#include "aboutdlg.h"

#include "maker.h"
#include "tarviktexts.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : AboutBox(tarvik_text::kAboutTitle,
               {tarvik_text::kAboutVersion, kPackageVersionLine, tarvik_text::kAboutPurpose,
                kMakerName, kMakerWeb},
               tarvik_text::kOk, parent) {
    setObjectName(QString::number(kDialogNumber));
}
