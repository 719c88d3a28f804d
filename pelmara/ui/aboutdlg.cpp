#include "aboutdlg.h"

#include "maker.h"
#include "pelmaratexts.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : AboutBox(pelmara_text::kAboutTitle,
               {pelmara_text::kAboutVersion, kPackageVersionLine, pelmara_text::kAboutPurpose,
                kMakerName, kMakerWeb},
               pelmara_text::kAboutOk, parent) {}
