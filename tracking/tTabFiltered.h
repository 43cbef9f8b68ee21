// The page "Filtered": each filtered-targets snapshot of the radar's tracker
// as a ranking table with totals and own-vessel lines. The operator acquires
// or cancels the selected target (by its server ID) or clears the table; the
// selection follows its target from snapshot to snapshot while it is listed.
#pragma once

#include <QRVClient/tTTFilteredTargets.h>
#include <QRVClient/tTargetTrackingClient.h>

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

class QItemSelection;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QWidget;

class tTabFiltered : public QObject
{
    Q_OBJECT
public:
    tTabFiltered(QObject* parent, QWidget* page);
    ~tTabFiltered() override;

    void OnConnected(Vesmar::RadarSDK::tTargetTrackingClient* client);
    void OnDisconnected();
    void UpdateFilteredTargets(const Vesmar::RadarSDK::tTTFilteredTargets& snapshot);

    QWidget* Page() const { return m_page; }
    QTableView* Table() const { return m_table; }
    uint32_t SelectedServerID() const { return m_selectedServerID; }

    // Texts of the snapshot's values.
    static QString HeadingTypeText(unsigned type);
    static QString SpeedReferenceText(unsigned type);
    static QString AdjustmentsText(unsigned flags);
    static QString StatusText(unsigned status);
    static QString SourcesText(unsigned sources);

private slots:
    void FilteredClear_clicked(bool);
    void FilteredAcquire_clicked(bool);
    void FilteredCancel_clicked(bool);
    void Table_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

private:
    void BuildPage();
    void ConnectSelection(bool connect);

    QWidget* m_page;
    Vesmar::RadarSDK::tTargetTrackingClient* m_client = nullptr;
    std::vector<uint32_t> m_rowServerIDs;
    uint32_t m_selectedServerID = 0;

    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr; // the table's model, owned here
    QLabel* m_total = nullptr;
    QLabel* m_acquired = nullptr;
    QLabel* m_sequence = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_course = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_adjustments = nullptr;
};
