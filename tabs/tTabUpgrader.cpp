/*
 * Runs one upgrade at a time from the user's side: a serial and an existing file enable the
 * button, Upgrade_clicked hands both to the manager, and an accepted start sets the clock and the
 * one-second timer going. From then on the manager calls UpdateProgress and UpdateStage, whose
 * signals lead to OnUpdateProgress and OnUpdateStage, where the widgets change. A finished or
 * failed stage stops the timer. Elapsed time is read through m_Elapsed, so a replaced source
 * drives both the ticks and the final time.
 */
#include "tabs/tTabUpgrader.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/ConnectOrDisconnect.h"
#include "pagebase/ClientErrorName.h"
#include "ui_TabUpgrader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

using namespace Vesmar::RadarSDK;

namespace {

QString Translated(const char* text)
{
    return QCoreApplication::translate("TabUpgrader", text);
}

} // namespace

tTabUpgrader::tTabUpgrader(QObject* parent, QWidget* page) : QObject(parent), m_page(page)
{
    m_Manager = new tRadarUpgradeManager;
    m_DurationTimer = new QTimer(this);
    m_DurationTimer->setInterval(1000);
    // Gives 0 until the first accepted start, because a QElapsedTimer that was never started has
    // no valid time to read.
    m_Elapsed = [this] { return m_Clock.isValid() ? m_Clock.elapsed() : qint64(0); };
    m_ChooseFile = [](QWidget* dialogParent) {
        return QFileDialog::getOpenFileName(dialogParent, Translated("Select Upgrade File"), QString(),
                                            Translated("MFD suitable packages (*.riw)"));
    };

    // Queued delivery has to copy the stage argument, which needs the type registered under the
    // full name used in the signal's declaration. The static makes this happen once per process.
    static const int stageType = qRegisterMetaType<eUpgradeStage>("Vesmar::RadarSDK::eUpgradeStage");
    Q_UNUSED(stageType);

    ui = new Ui::TabUpgrader;
    ui->setupUi(page);
    m_Manager->AddObserver(this);
    ConnectByName(true, this, page);
    ConnectExplicit(true);
}

tTabUpgrader::~tTabUpgrader()
{
    // The observer is removed first, while everything its callbacks lead to still exists. Both
    // disconnect calls use the widgets or the timer, so they come before the deletes.
    m_Manager->RemoveObserver(this);
    ConnectByName(false, this, m_page);
    ConnectExplicit(false);
    delete m_DurationTimer;
    delete m_Manager;
    delete ui;
}

// Links what ConnectByName is not relied on for; one list serves both directions, so whatever the
// constructor connects the destructor disconnects.
void tTabUpgrader::ConnectExplicit(bool on)
{
    ConnectOrDisconnect(on, ui->buttonBrowse, &QPushButton::clicked, this, &tTabUpgrader::OnBrowseButtonClicked);
    ConnectOrDisconnect(on, ui->lineEditFilename, &QLineEdit::editingFinished, this,
                        &tTabUpgrader::UpdateUpgradeButtonStatus);
    ConnectOrDisconnect(on, m_DurationTimer, &QTimer::timeout, this, &tTabUpgrader::OnUpdateDuration);
    ConnectOrDisconnect(on, this, &tTabUpgrader::Progress, this, &tTabUpgrader::OnUpdateProgress);
    ConnectOrDisconnect(on, this, &tTabUpgrader::StageUpdate, this, &tTabUpgrader::OnUpdateStage);
}

// Takes an int so that a value outside the enumeration can still be shown: 42, if no stage has it,
// gives "Unknown(42)".
QString tTabUpgrader::StageName(int stage)
{
    switch (stage) {
    case EUpgradeIdle: return QStringLiteral("Idle");
    case EUpgradeUploading: return QStringLiteral("Uploading");
    case EUpgradeConfiguring: return QStringLiteral("Configuring");
    case EUpgradeInstalling: return QStringLiteral("Installing");
    case EUpgradeUpgrading: return QStringLiteral("Upgrading");
    case EUpgradeRebooting: return QStringLiteral("Rebooting");
    case EUpgradeFinished: return QStringLiteral("Finished");
    case EUpgradeError: return QStringLiteral("Error");
    default: return QStringLiteral("Unknown(%1)").arg(stage);
    }
}

QString tTabUpgrader::DurationText(qint64 elapsed_ms)
{
    // Adding half a second before the integer division rounds to nearest: 89500 ms becomes 90 s,
    // shown as "Time: 1:30", while 89499 ms gives "Time: 1:29".
    const qint64 s = (elapsed_ms + 500) / 1000;
    return QStringLiteral("Time: %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void tTabUpgrader::SetSerial(const QString& serial)
{
    m_Serial = serial;
    UpdateUpgradeButtonStatus();
    m_page->setEnabled(true);
}

// Clearing the serial disables the button through the shared check. The timer is left alone, so a
// running duration display goes on.
void tTabUpgrader::ClearSerial()
{
    m_Serial.clear();
    UpdateUpgradeButtonStatus();
    m_page->setEnabled(false);
}

void tTabUpgrader::UpdateUpgradeButtonStatus()
{
    const QString path = ui->lineEditFilename->text();
    // The file is looked up only when this runs, so one deleted later leaves the button enabled;
    // Upgrade_clicked therefore checks again.
    ui->pushUpgrade->setEnabled(!m_Serial.isEmpty() && !path.isEmpty() && QFile::exists(path));
}

void tTabUpgrader::OnBrowseButtonClicked()
{
    const QString path = m_ChooseFile(m_page);
    if (path.isEmpty())
        return;
    ui->lineEditFilename->setText(path);
    // Setting the text from code does not emit editingFinished, so the button has to be updated
    // here.
    UpdateUpgradeButtonStatus();
}

void tTabUpgrader::Upgrade_clicked(bool)
{
    // Only an accepted start runs the timer again; both error returns leave it stopped.
    m_DurationTimer->stop();
    const QString serial = m_Serial;
    const QString path = ui->lineEditFilename->text();
    if (!QFile::exists(path)) {
        QMessageBox::warning(m_page, Translated("Upgrade Error"), Translated("unable to find file '%1'").arg(path),
                             QMessageBox::Ok);
        return;
    }
    // The library opens the file by the bytes it is given: the platform's
    // own file-name encoding, so a folder named with an accent is found.
    const eClientError result =
        m_Manager->StartUpgrade(serial.toLatin1().constData(), QFile::encodeName(path).constData());
    if (result != EOK) {
        // The two-argument form of arg fills both places in one pass, so a percent sign in the
        // serial is not taken for a placeholder.
        QMessageBox::warning(m_page, Translated("Upgrade Error"),
                             Translated("unable to start upgrade of radar '%1' - error %2")
                                 .arg(serial, ClientErrorName(result)),
                             QMessageBox::Ok);
        return;
    }
    // Reports queued from the library's thread are delivered after this slot returns, so these
    // starting values cannot overwrite them.
    ui->labelStage->setText(StageName(EUpgradeUploading));
    ui->labelMessage->setText(Translated("Uploading upgrade package..."));
    ui->progressBar->reset();
    // Started only after the manager has accepted, so the time spent in a refused attempt or its
    // message box is not counted.
    m_Clock.start();
    m_DurationTimer->start(1000);
}

void tTabUpgrader::ShowDuration()
{
    ui->labelDuration->setText(DurationText(m_Elapsed()));
}

void tTabUpgrader::OnUpdateDuration()
{
    // The display stops at the first tick past ten minutes.
    const qint64 elapsed_ms = m_Elapsed();
    // Rounded as in DurationText: 600499 ms is 600 s and ticking goes on, 600500 ms is 601 s and
    // this tick is the last. Only the timer stops, not the clock, so the final stage can still
    // show the full time.
    if ((elapsed_ms + 500) / 1000 > 600)
        m_DurationTimer->stop();
    ui->labelDuration->setText(DurationText(elapsed_ms));
}

void tTabUpgrader::OnUpdateProgress(int progress)
{
    ui->progressBar->setValue(progress);
}

void tTabUpgrader::OnUpdateStage(eUpgradeStage stage, QString message)
{
    ui->labelMessage->setText(message);
    // An idle report changes the message only; the stage label keeps the last stage, such as
    // "Finished".
    if (stage == EUpgradeIdle)
        return;
    ui->labelStage->setText(StageName(stage));
    // Over either way: the clock shows how long it took and stops.
    if (stage == EUpgradeFinished || stage == EUpgradeError) {
        m_DurationTimer->stop();
        // Needed even after a recent tick: the label may be up to a second old, or far older once
        // ticking has stopped after ten minutes.
        ShowDuration();
    }
}

void tTabUpgrader::UpdateProgress(uint8_t progress)
{
    emit Progress(progress);
}

// The text is copied into a QString before the signal is emitted; a null message becomes an empty
// string, which clears the message label.
void tTabUpgrader::UpdateStage(eUpgradeStage stage, const char* message)
{
    // The library's text lives only during this call.
    emit StageUpdate(stage, message ? QString::fromLatin1(message) : QString());
}
