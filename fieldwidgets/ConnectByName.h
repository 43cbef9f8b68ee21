// Panels are not wired by hand: a control reaches its panel's slot through its
// object name ("spinGain" -> Gain_valueChanged(int), "checkAntiClutter" ->
// AntiClutter_clicked(bool), ...), and a spin box is tied to the slider that
// shares its base name ("sliderGain"). Names ending in "_<digits>" belong to
// per-row widget tables and are left alone here.
#pragma once

class QByteArray;
class QDoubleSpinBox;
class QObject;
class QSlider;
class QSpinBox;
class QString;

// connect true: makes the connections and creates the connectors of
// floating-point spin/slider pairs; connect false: breaks the same
// connections and deletes those connectors. Call it with true once the
// controls exist and with false while they still do.
void ConnectByName(bool connect, QObject* receiver, QObject* container);

// Connects (or disconnects) a SIGNAL() of the sender to the receiver's slot
// named by its signature, e.g. "Gain_valueChanged(int)"; says whether a
// connection was made (or broken).
bool ConnectNamedSlot(bool connect, QObject* sender, const char* signal, QObject* receiver,
                      const QString& slotSignature);

// True when the receiver's own class (not a base class) declares a slot with
// exactly this normalised signature, e.g. "Gain_currentIndexChanged(int)".
// Combo boxes drive only the slots a panel declares itself.
bool DeclaresOwnSlot(const QObject* receiver, const QByteArray& signature);

// Ties a spin box to its slider through a connector (a child of the slider),
// so that every slider change reaches the spin box and every spin box change
// moves the slider silently; the per-row pairs that ConnectByName leaves
// alone are tied with these. Deleting the slider's connector unties them.
void PairWithSlider(QSpinBox* spin, QSlider* slider);
void PairWithSlider(QDoubleSpinBox* spin, QSlider* slider);
