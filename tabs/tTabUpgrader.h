// The page "Upgrader": loads a software package into the connected radar and
// follows the upgrade through its stages with a message, a progress bar and
// the running time. The library reports on a thread of its own; the tab only
// re-emits those reports as signals, which reach the widgets queued on the
// user-interface thread.
#pragma once

#include <QRVClient/tRadarUpgradeManager.h>

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QWidget;
namespace Ui { class TabUpgrader; }

Q_DECLARE_METATYPE(Vesmar::RadarSDK::eUpgradeStage)

class tTabUpgrader : public QObject, public Vesmar::RadarSDK::iUpgradeObserver
{
    Q_OBJECT
public:
    // Asks the operator for a package file; an empty path means cancelled.
    using tFileChooser = std::function<QString(QWidget* parent)>;
    // Milliseconds since the last accepted start.
    using tElapsed = std::function<qint64()>;

    tTabUpgrader(QObject* parent, QWidget* page);
    ~tTabUpgrader() override;

    void SetSerial(const QString& serial);
    void ClearSerial();

    // The package is chosen with a file dialog unless a chooser is given.
    void SetFileChooser(tFileChooser chooser) { m_ChooseFile = std::move(chooser); }
    void SetElapsedSource(tElapsed elapsed) { m_Elapsed = std::move(elapsed); }

    static QString StageName(int stage);
    // "Time: m:ss" for a running time, rounded to the nearest second.
    static QString DurationText(qint64 elapsed_ms);

signals:
    void Progress(int progress);
    void StageUpdate(Vesmar::RadarSDK::eUpgradeStage stage, QString message);

public slots:
    void Upgrade_clicked(bool checked);
    void UpdateUpgradeButtonStatus();
    void OnBrowseButtonClicked();
    void OnUpdateDuration();
    void OnUpdateProgress(int progress);
    void OnUpdateStage(Vesmar::RadarSDK::eUpgradeStage stage, QString message);
    // Library callbacks, on the library's thread: they touch no widget.
    void UpdateProgress(uint8_t progress) override;
    void UpdateStage(Vesmar::RadarSDK::eUpgradeStage stage, const char* message) override;

private:
    void ConnectExplicit(bool connect);
    void ShowDuration();

    QWidget* m_page;
    Ui::TabUpgrader* ui = nullptr;
    QString m_Serial;
    Vesmar::RadarSDK::tRadarUpgradeManager* m_Manager = nullptr;
    QTimer* m_DurationTimer = nullptr;
    QElapsedTimer m_Clock;
    tFileChooser m_ChooseFile;
    tElapsed m_Elapsed;
};
