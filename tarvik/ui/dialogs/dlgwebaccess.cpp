/*
 * Edits the web access settings in a small modal form. The constructor fills the widgets from the
 * given settings, and from then on the widgets alone hold the state: Settings() reads them back at
 * any moment. Each edit of a box or the port runs ShowAddress(), which builds the page address
 * from Settings() and rewrites the link. Saving only accepts the dialog, so the caller fetches the
 * result from Settings() while the dialog still exists.
 */
#include "dlgwebaccess.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

#include "dialogtexts.h"
#include "dialogwidgets.h"

using namespace dialog_widgets;

CDlgWebAccess::CDlgWebAccess(const WebAccessSettings& settings, QWidget* parent) : QDialog(parent) {
    using namespace web_access_control;
    setWindowTitle(Text(dialog_text::kWebAccessTitle));

    on_ = Numbered(new QCheckBox(Text(dialog_text::kWebAccessOn), this), kOn);
    on_->setAccessibleName(on_->text());
    on_->setChecked(settings.on);
    port_ = Numbered(new QSpinBox(this), kPort);
    // The range goes first: a new spin box stops at 99, so a port such as 8080 set before it would
    // be cut to 99.
    port_->setRange(1, 65535);
    port_->setValue(settings.port);
    localOnly_ = Numbered(new QCheckBox(Text(dialog_text::kWebAccessLocalOnly), this), kLocalOnly);
    localOnly_->setAccessibleName(localOnly_->text());
    localOnly_->setChecked(settings.localOnly);
    // The address as a link: a click opens it in the desktop's browser.
    link_ = Numbered(new QLabel(this), kLink);
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link_, &QLabel::linkActivated, this,
            [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });
    auto* hint = new QLabel(Text(dialog_text::kWebAccessHint), this);
    hint->setWordWrap(true);
    hint->setAccessibleName(hint->text());

    auto* save = Button(this, kSave, dialog_text::kSave);
    save->setDefault(true);
    auto* exit = Button(this, kExit, dialog_text::kExit);
    // Without this, the exit button would become the default on getting the focus and take the
    // Enter key from the save button.
    exit->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the widgets got their first values, so filling them does not trigger
    // ShowAddress(); the call at the end of the constructor does the first showing.
    connect(on_, &QCheckBox::toggled, this, &CDlgWebAccess::ShowAddress);
    connect(port_, &QSpinBox::valueChanged, this, &CDlgWebAccess::ShowAddress);
    connect(localOnly_, &QCheckBox::toggled, this, &CDlgWebAccess::ShowAddress);

    auto* grid = new QGridLayout(this);
    grid->addWidget(on_, 0, 0, 1, 2);
    grid->addWidget(Label(this, Text(dialog_text::kWebAccessPort), port_), 1, 0);
    grid->addWidget(port_, 1, 1);
    grid->addWidget(localOnly_, 2, 0, 1, 2);
    grid->addWidget(Label(this, Text(dialog_text::kWebAccessPage), link_), 3, 0);
    grid->addWidget(link_, 3, 1);
    grid->addWidget(hint, 4, 0, 1, 2);
    grid->addWidget(save, 0, 2);
    grid->addWidget(exit, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    hint->setMinimumWidth(360);
    ShowAddress();
}

CDlgWebAccess::~CDlgWebAccess() = default;

WebAccessSettings CDlgWebAccess::Settings() const {
    WebAccessSettings settings;
    settings.on = on_->isChecked();
    settings.port = port_->value();
    settings.localOnly = localOnly_->isChecked();
    return settings;
}

void CDlgWebAccess::ShowAddress() {
    // Taken from the widgets, so the link shows unsaved edits too.
    const QString address = Settings().PageAddress();
    // Off: nothing answers there, so the address is plain text, no link.
    link_->setText(on_->isChecked()
                       ? QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped())
                       : address.toHtmlEscaped());
    link_->setEnabled(on_->isChecked());
    // Read as the address alone, not as its markup.
    link_->setAccessibleName(address);
}
