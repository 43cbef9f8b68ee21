/*
 * Lets the generated setupUi create the form's widgets on the given window.
 */
#include "FormSetup.h"

#include "ui_GUIDemo.h"

void setupGuiDemoForm(Ui::GUIDemo& form, QMainWindow* window)
{
    form.setupUi(window);
}
