#include "pelmaradlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>

#include "aboutdlg.h"
#include "archivefile.h"
#include "correctionsfile.h"
#include "dialogwidgets.h"
#include "filechooser.h"
#include "messageboxnotice.h"
#include "pelmaratexts.h"
#include "portchoices.h"
#include "runtimer.h"
#include "speedlist.h"

namespace {

using dialog_widgets::DropDownList;
using dialog_widgets::Numbered;

// Pelmara's settings key of «Сохранить также файл .kr».
const QString kSaveKrFileKey = QStringLiteral("SaveKrFile");

QLineEdit* RecordNumberBox(QWidget* parent, int control) {
    auto* box = Numbered(new QLineEdit(parent), control);
    // Digits only, so no sign can be typed.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    return box;
}

}  // namespace

CPelmaraDlg::CPelmaraDlg(SerialLine& line, Notice* notice, QWidget* parent)
    : QDialog(parent),
      ownNotice_(notice != nullptr
                     ? nullptr
                     : std::make_unique<MessageBoxNotice>(this, Text(pelmara_text::kTitle))),
      notice_(notice != nullptr ? *notice : *ownNotice_),
      runNotice_(notice_,
                 [this] {
                     timer_->StopIfIdle();
                     progress_->setValue(run_.Progress());
                     status_->setText(QString::fromStdString(run_.Status()));
                 }),
      run_(line, runNotice_) {
    // Without ComPort.ini this writes one with COM1 at 9600; a folder that
    // cannot take it is reported at Start, where the file is written again.
    iniFile_.InitComPort(&settings_.portIndex, &settings_.speedIndex);
    settings_.fileName = Text(pelmara_text::kDefaultFileName);

    setWindowTitle(Text(pelmara_text::kTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    BuildControls();
    UpdateData(false);

    timer_ = new RunTimer(
        pelmara_control::kTimer, ArchiveRun::kTickMs, [this] { run_.Tick(); },
        [this] { return run_.Busy(); }, this);
    connect(timer_, &RunTimer::ticked, this, &CPelmaraDlg::ShowRunState);
}

CPelmaraDlg::~CPelmaraDlg() = default;

void CPelmaraDlg::done(int result) {
    if (run_.Busy()) {
        run_.Interrupt();
        timer_->StopIfIdle();
        ShowRunState();
    }
    QDialog::done(result);
}

void CPelmaraDlg::BuildControls() {
    using namespace pelmara_control;
    // Created in the order the keyboard should visit them.
    start_ = Numbered(new QPushButton(Text(pelmara_text::kStart), this), kStart);
    start_->setDefault(true);
    exit_ = Numbered(new QPushButton(Text(pelmara_text::kExit), this), kExit);
    exit_->setAutoDefault(false);

    auto* portGroup = new QGroupBox(Text(pelmara_text::kPortGroup), this);
    port_ = DropDownList(portGroup, kPort, PortChoices());
    speed_ = DropDownList(portGroup, kSpeed, SpeedChoices());

    device_ = DropDownList(this, kDevice,
                           {Text(pelmara_text::kDevice7306), Text(pelmara_text::kDevice7306_8)});
    fileType_ = DropDownList(this, kFileType,
                             {Text(pelmara_text::kFileTypeCsv), Text(pelmara_text::kFileTypeTxt)});
    browse_ = Numbered(new QPushButton(Text(pelmara_text::kBrowse), this), kBrowse);
    browse_->setAutoDefault(false);
    fileName_ = Numbered(new QLineEdit(this), kFileName);
    fileName_->setReadOnly(true);  // changed only through "Обзор"
    firstRecord_ = RecordNumberBox(this, kFirstRecord);
    lastRecord_ = RecordNumberBox(this, kLastRecord);
    progress_ = Numbered(new QProgressBar(this), kProgress);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    status_ = Numbered(new QLineEdit(this), kStatus);
    saveKrFile_ = Numbered(new QCheckBox(Text(pelmara_text::kSaveKrFile), this), kSaveKrFile);
    saveKrFile_->setChecked(QSettings().value(kSaveKrFileKey, false).toBool());
    openInTarvik_ =
        Numbered(new QPushButton(Text(pelmara_text::kOpenInTarvik), this), kOpenInTarvik);
    openInTarvik_->setAutoDefault(false);
    openInTarvik_->setEnabled(false);  // until a reading has written a group

    // About: F1, the window's context menu, and the "?" button by "Выход".
    auto* about = new QAction(Text(pelmara_text::kAboutMenuItem), this);
    about->setObjectName(QString::number(kAboutCommand));
    about->setShortcut(QKeySequence::HelpContents);
    connect(about, &QAction::triggered, this, &CPelmaraDlg::OnAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* aboutButton = new QToolButton(this);
    aboutButton->setText(QStringLiteral("?"));
    aboutButton->setToolTip(Text(pelmara_text::kAboutTitle));
    connect(aboutButton, &QToolButton::clicked, this, &CPelmaraDlg::OnAbout);

    connect(start_, &QPushButton::clicked, this, &CPelmaraDlg::OnStart);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, &CPelmaraDlg::OnBrowse);
    connect(saveKrFile_, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(kSaveKrFileKey, on); });
    connect(openInTarvik_, &QPushButton::clicked, this, &CPelmaraDlg::OnOpenInTarvik);

    // Port group and the two commands side by side, as on the instrument's
    // other programs; the settings below, progress and status at the foot.
    auto* portRow = new QHBoxLayout(portGroup);
    portRow->addWidget(port_);
    portRow->addWidget(speed_);

    auto* commands = new QVBoxLayout;
    commands->addWidget(start_);
    commands->addWidget(exit_);
    commands->addWidget(aboutButton, 0, Qt::AlignRight);
    commands->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(portGroup, 1);
    top->addSpacing(8);
    top->addLayout(commands);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(Text(pelmara_text::kDeviceLabel), this), 0, 0);
    form->addWidget(device_, 0, 1);
    form->addWidget(new QLabel(Text(pelmara_text::kFileTypeLabel), this), 1, 0);
    form->addWidget(fileType_, 1, 1);
    form->addWidget(browse_, 2, 0);
    form->addWidget(fileName_, 2, 1);
    form->setColumnStretch(1, 1);

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(Text(pelmara_text::kRecordsFrom), this));
    range->addWidget(firstRecord_);
    range->addWidget(new QLabel(Text(pelmara_text::kRecordsTo), this));
    range->addWidget(lastRecord_);
    range->addStretch();
    applyCorrections_ = new QCheckBox(Text(pelmara_text::kApplyCorrections), this);
    applyCorrections_->setObjectName(QString::number(kApplyCorrections));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(range);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    // Below everything else, so no control of the reader moves.
    auto* measurement = new QHBoxLayout;
    measurement->addWidget(saveKrFile_);
    measurement->addStretch();
    measurement->addWidget(openInTarvik_);
    layout->addLayout(measurement);
    layout->addWidget(applyCorrections_);
    layout->addStretch();
}

bool CPelmaraDlg::UpdateData(bool saveAndValidate) {
    if (!saveAndValidate) {
        speed_->setCurrentIndex(settings_.speedIndex);
        port_->setCurrentIndex(settings_.portIndex);
        device_->setCurrentIndex(settings_.deviceIndex);
        fileType_->setCurrentIndex(settings_.fileTypeIndex);
        firstRecord_->setText(QString::number(settings_.firstRecord));
        lastRecord_->setText(QString::number(settings_.lastRecord));
        fileName_->setText(settings_.fileName);
        fileName_->setToolTip(settings_.fileName);  // a long path shows only its end
        status_->setText(settings_.status);
        return true;
    }
    settings_.speedIndex = speed_->currentIndex();
    settings_.portIndex = port_->currentIndex();
    settings_.deviceIndex = device_->currentIndex();
    settings_.fileTypeIndex = fileType_->currentIndex();
    // The settings read so far stay taken, as the exchange goes in order.
    if (!ReadRecordNumber(firstRecord_, &settings_.firstRecord)) return false;
    if (!ReadRecordNumber(lastRecord_, &settings_.lastRecord)) return false;
    settings_.fileName = fileName_->text();
    settings_.status = status_->text();
    return true;
}

bool CPelmaraDlg::ReadRecordNumber(QLineEdit* box, int* value) {
    const std::string text = box->text().trimmed().toStdString();
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        notice_.Show(pelmara_text::kNotAnInteger);
        box->setFocus();
        box->selectAll();
        return false;
    }
    *value = number;
    return true;
}

void CPelmaraDlg::OnStart() {
    // During a run Start only asks to wait; the controls stay as they are.
    if (run_.Busy()) {
        run_.Start(ToArchiveSettings());
        return;
    }
    if (!UpdateData(true)) return;
    corrections_ = ChannelCorrections{};
    if (applyCorrections_->isChecked()) {
        const FileResult read =
            corrections_file::Read(corrections_file::kCorrectionsFile, false, corrections_);
        if (!read.ok) {
            notice_.Show(read.message);
            return;
        }
    }
    if (run_.Start(ToArchiveSettings())) {
        readingGoing_ = true;
        measurementWritten_ = false;
        openInTarvik_->setEnabled(false);
        timer_->Start();
    }
    ShowRunState();
}

void CPelmaraDlg::OnTick() {
    timer_->Tick();
}

void CPelmaraDlg::ShowRunState() {
    progress_->setValue(run_.Progress());
    settings_.status = QString::fromStdString(run_.Status());
    UpdateData(false);
    if (readingGoing_ && !run_.Busy()) {
        readingGoing_ = false;
        OnReadingEnded();
    }
}

void CPelmaraDlg::OnReadingEnded() {
    openInTarvik_->setEnabled(run_.LinesWritten() > 0);
    if (saveKrFile_->isChecked()) WriteMeasurementFile();
}

QString CPelmaraDlg::MeasurementFileName() const {
    // Beside the output file, its name with the measurement file's suffix:
    // Arhive.csv gives Arhive.kr.
    const QFileInfo output(settings_.fileName);
    return QDir(output.path()).filePath(output.completeBaseName() +
                                        Text(pelmara_text::kMeasurementSuffix));
}

bool CPelmaraDlg::WriteMeasurementFile() {
    const QString path = MeasurementFileName();
    std::vector<std::string> written;
    const ArchiveSamples& samples = run_.Samples();
    const FileResult result = samples.Write(QFile::encodeName(path).toStdString(), written);
    QString status = QString::fromStdString(run_.Status()) + QStringLiteral("; ");
    if (!result.ok) {
        status += Text(pelmara_text::kKrNotWritten) + QString::fromStdString(result.message);
    } else {
        QStringList names;
        for (const std::string& name : written)
            names << QFileInfo(QFile::decodeName(name.c_str())).fileName();
        status += Text(pelmara_text::kKrWritten) + names.join(QStringLiteral(", ")) +
                  Text(pelmara_text::kKrWrittenEnd) + Text(pelmara_text::kKrSamples) +
                  QString::number(samples.Samples().size());
    }
    if (const auto& skipped = samples.SkippedGroups(); !skipped.empty()) {
        status += QStringLiteral("; ") + Text(pelmara_text::kKrSkipped) +
                  QString::number(skipped.size()) + Text(pelmara_text::kKrSkippedFirst) +
                  QString::number(skipped.front().record) +
                  Text(skipped.front().reason == ArchiveSamples::Skip::NoDate
                           ? pelmara_text::kKrNoDate
                           : pelmara_text::kKrOutOfRange);
    }
    settings_.status = status;
    status_->setText(status);
    measurementWritten_ = result.ok;
    return result.ok;
}

void CPelmaraDlg::OnOpenInTarvik() {
    if (run_.Busy()) return;
    if (!measurementWritten_ && !WriteMeasurementFile()) return;
    // Tarvik sits beside this program, as this program sits beside Tarvik.
    const QString tarvik = QDir(QCoreApplication::applicationDirPath())
                               .filePath(Text(pelmara_text::kTarvikProgram));
    const QString file = QFileInfo(MeasurementFileName()).absoluteFilePath();
    if (StartProgram(tarvik, {QStringLiteral("--open"), file})) return;
    settings_.status = Text(pelmara_text::kTarvikNotStarted) + tarvik;
    status_->setText(settings_.status);
}

bool CPelmaraDlg::StartProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

ArchiveSettings CPelmaraDlg::ToArchiveSettings() const {
    ArchiveSettings archive;
    archive.portIndex = settings_.portIndex;
    archive.speedIndex = settings_.speedIndex;
    archive.device = settings_.deviceIndex == 1 ? ArchiveDevice::Klv7306_8 : ArchiveDevice::Klv7306;
    archive.firstRecord = settings_.firstRecord;
    archive.lastRecord = settings_.lastRecord;
    archive.fileName = QFile::encodeName(settings_.fileName).toStdString();
    archive.keepSamples = true;  // for the .kr file and «Открыть в Tarvik»
    archive.corrections = corrections_;
    return archive;
}

void CPelmaraDlg::OnBrowse() {
    // A record box without a number is reported, but the file type, read
    // before it, is all the browse needs.
    UpdateData(true);
    const QString pattern =
        Text(settings_.fileTypeIndex == 0 ? pelmara_text::kPatternCsv : pelmara_text::kPatternTxt);
    const QString chosen = AskSaveFileName(pattern);
    if (chosen.isEmpty()) return;
    // The file is replaced only at Start; here it is only checked, so that a
    // file held elsewhere is refused now rather than at Start.
    if (!ArchiveFile::CanWrite(QFile::encodeName(chosen).toStdString()).ok) {
        notice_.Show(pelmara_text::kFileInUse);
        return;
    }
    settings_.fileName = chosen;
    UpdateData(false);
}

QString CPelmaraDlg::AskSaveFileName(const QString& pattern) {
    return file_chooser::Ask(this, QFileDialog::AcceptSave, pattern,
                             pattern.mid(2));  // "csv" or "txt"
}

void CPelmaraDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}
