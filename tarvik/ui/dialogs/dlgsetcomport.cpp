#include "dlgsetcomport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogtexts.h"
#include "dialogwidgets.h"
#include "portchoices.h"
#include "portsfolder.h"
#include "speedlist.h"

using namespace dialog_widgets;

CDlgSetComPort::CDlgSetComPort(CIniFile& iniFile, SerialLine& line, Notice& notice, QWidget* parent)
    : QDialog(parent), iniFile_(iniFile), line_(line), notice_(notice) {
    setWindowTitle(Text(dialog_text::kPortTitle));
    QFont bold = font();  // the port dialog writes in bold
    bold.setBold(true);
    setFont(bold);
    BuildControls();

    int port = CIniFile::kDefaultPort;
    int speed = CIniFile::kDefaultSpeed;
    // A folder that cannot take the file is reported by "Сохранить".
    iniFile_.InitComPort(&port, &speed);
    // A damaged file can name no entry of the lists; saving that back would
    // keep the damage, so the lists start on the defaults instead.
    if (port < 0 || port >= kPortCount) port = CIniFile::kDefaultPort;
    if (speed < 0 || speed >= kSpeedCount) speed = CIniFile::kDefaultSpeed;
    port_->setCurrentIndex(port);
    speed_->setCurrentIndex(speed);
    ShowDevice();
    connect(port_, &QComboBox::currentIndexChanged, this, &CDlgSetComPort::ShowDevice);
}

CDlgSetComPort::~CDlgSetComPort() = default;

void CDlgSetComPort::BuildControls() {
    using namespace comport_control;
    // Created in the order the keyboard visits them.
    port_ = DropDownList(this, kPort, PortChoices());
    speed_ = DropDownList(this, kSpeed, SpeedChoices());
    auto* save = Button(this, kSave, dialog_text::kSave);
    save->setDefault(true);
    auto* exit = Button(this, kExit, dialog_text::kExit);
    exit->setAutoDefault(false);
    auto* test = Button(this, kTest, dialog_text::kTest);
    test->setAutoDefault(false);
    status_ = EditBox(this, kStatus);
    status_->setReadOnly(true);  // it reports, the user has nothing to type there
    status_->setAccessibleName(Text(dialog_text::kStatusName));
    FitWidth(status_, {Text(dialog_text::kPortSaved), Text(dialog_text::kPortFine),
                       Text(dialog_text::kPortFailed)});

    connect(save, &QPushButton::clicked, this, &CDlgSetComPort::OnSave);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(test, &QPushButton::clicked, this, &CDlgSetComPort::OnTest);

    // The two lists under their names on the left, the three buttons on the
    // right, the status across the foot.
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(this, Text(dialog_text::kPortLabel), port_), 0, 0, Qt::AlignHCenter);
    grid->addWidget(port_, 1, 0);
    grid->addWidget(Label(this, Text(dialog_text::kSpeedLabel), speed_), 2, 0, Qt::AlignHCenter);
    grid->addWidget(speed_, 3, 0);
    grid->addWidget(save, 0, 1, 2, 1);
    grid->addWidget(exit, 2, 1);
    grid->addWidget(test, 3, 1);
    grid->addWidget(status_, 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

int CDlgSetComPort::PortIndex() const {
    return port_->currentIndex();
}

int CDlgSetComPort::SpeedIndex() const {
    return speed_->currentIndex();
}

QString CDlgSetComPort::StatusText() const {
    return status_->text();
}

void CDlgSetComPort::OnSave() {
    int port = PortIndex();
    int speed = SpeedIndex();
    if (!iniFile_.WriteComFile(&port, &speed)) {
        // Not saved: say why, and do not claim otherwise in the status.
        status_->clear();
        notice_.Show(std::string(CIniFile::kComPortFile) + ": " + iniFile_.LastError());
        return;
    }
    status_->setText(Text(dialog_text::kPortSaved));
}

void CDlgSetComPort::OnTest() {
    // The port's own message box comes first when the open fails.
    const bool opened = line_.OpenByNumber(PortIndex(), SpeedIndex(), notice_) != nullptr;
    status_->setText(Text(opened ? dialog_text::kPortFine : dialog_text::kPortFailed));
    ShowDevice();  // the link may have come or gone meanwhile
}

void CDlgSetComPort::ShowDevice() {
    const std::string name = SerialLine::PortName(PortIndex());
    const QString device = QString::fromStdString(ResolvePortDevice(name));
    const QFileInfo info(device);
    QString tip = info.isSymLink()
                      ? Text(dialog_text::kDeviceLinkTip)
                            .arg(QString::fromStdString(name), device, info.symLinkTarget())
                      : Text(dialog_text::kDeviceTip).arg(QString::fromStdString(name), device);
    if (!info.exists()) tip += Text(dialog_text::kDeviceMissing);
    tip += QLatin1Char('\n') +
           Text(dialog_text::kPortsFolderTip).arg(QString::fromStdString(PortsFolder()));
    port_->setToolTip(tip);
    speed_->setToolTip(tip);
}
