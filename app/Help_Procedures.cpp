/*
 * Thin wrappers that pass help requests straight on to the given HelpViewer.
 */
#include "Help_Procedures.h"

#include "platform/Platform.h"

namespace veltu {

void ShowHelpTopic(HelpViewer& viewer, const QString& helpFile, const QString& topic) {
  viewer.DisplayTopic(helpFile, topic);
}

void CloseAllHelp(HelpViewer& viewer) { viewer.CloseAll(); }

}  // namespace veltu
