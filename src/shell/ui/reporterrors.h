#pragma once
// The error message box, and an action run under it: the windows report the errors of
// what they do through here, so none of them needs the application's own header.
#include "shell/apperror.h"

#include <QString>
#include <exception>

// Shows an error's text in a message box over the active window.
void ShowErrorMessage(const QString &text);

// Runs an action and reports any error it raises in a message box; true when it ran through.
template <typename F> bool ReportErrors(F &&action)
{
    try {
        action();
        return true;
    } catch (const AppError &e) {
        ShowErrorMessage(e.text());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
