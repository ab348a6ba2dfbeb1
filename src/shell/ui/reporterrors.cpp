/*
 * Shows an error text in a modal critical box, titled with the product's name.
 */
#include "shell/ui/reporterrors.h"

#include "shell/product.h"

#include <QApplication>
#include <QMessageBox>

void ShowErrorMessage(const QString &text)
{
    // With no active window, the box has no parent.
    QMessageBox box(QMessageBox::Critical, Product::Name, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
