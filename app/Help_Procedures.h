#pragma once

#include <QString>

namespace veltu {

class HelpViewer;

// Shows topic (for example "Getting Started.htm") of helpFile, which stands
// beside the program, in a help window without owner. A missing file or topic
// is shown as such by the viewer; nothing is reported.
void ShowHelpTopic(HelpViewer& viewer, const QString& helpFile, const QString& topic);

// Closes every help window.
void CloseAllHelp(HelpViewer& viewer);

}  // namespace veltu
