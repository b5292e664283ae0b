#pragma once

#include <QString>

namespace tollmeter::ui {

class MFMailComposeViewController;

// How a mail composer ended.
enum MFMailComposeResult {
    MFMailComposeResultCancelled = 0,
    MFMailComposeResultSaved = 1,
    MFMailComposeResultSent = 2,
    MFMailComposeResultFailed = 3,
};

// Told once when a mail composer is done; the delegate dismisses it.
class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;

    // `error` says why a failed composer failed, for a person to read; it is
    // empty for the other results.
    virtual void mailComposeController(MFMailComposeViewController* controller,
                                       MFMailComposeResult result, const QString& error) = 0;
};

}  // namespace tollmeter::ui
