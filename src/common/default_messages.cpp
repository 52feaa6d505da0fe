// The English texts the program carries, kept word for word as shipped (slips included):
// they are the program's established texts and translations are made from them. Reserved
// numbers are never shown; they stay empty so that later numbers keep their meaning.
#include "common/message_table.h"

namespace vantrel {

// The extern gives this const array external linkage; a const object at namespace scope otherwise
// has internal linkage. message_table.cpp reaches the array through its own matching extern
// declaration, so both must give the size as MessageTable::kBuiltInCount. The index of an entry is
// its message number, and callers and language files refer to messages by that number. Removing or
// moving an entry would therefore shift every later message, which is why an unused number stays
// as an empty reserved entry. Texts that read alike, such as 7 and 92 or 129 and 296, also stay
// under their separate numbers.
extern const char* const kDefaultMessages[MessageTable::kBuiltInCount];
// Holds 377 entries, 0 to 376, and MessageTable::builtIn copies them in this order with
// QString::fromUtf8. Adjacent literals with no comma between them join into one entry. A comma
// added between the parts of a split message would create an extra entry and push every later
// number up by one; a comma dropped between two messages would merge them. Only MessageFill fills
// placeholders: in 193 with 5, 10 and 50, "%s1 of %s2 (%s3%) bytes read." becomes "5 of 10 (50%)
// bytes read.". The lone "%" in 29 is copied unchanged.
const char* const kDefaultMessages[MessageTable::kBuiltInCount] = {
    // 0-9
    "Project URL",
    "File path",
    "Comment",
    "File size",
    "Project creation date",
    "Elapsed download time",
    "There is no such file",
    "Do you want to restart complete downloaded file",
    "Testing...",
    "Scheduled",
    // 10-19
    "Stopped",
    "Paused",
    "Done",
    "Not completed",
    "Loading...",
    "Ready",
    "Show &Vantrel",
    "",  // reserved
    "Do you want hang up modem connection?",
    "Do you want to shutdown system?",
    // 20-29
    "Starting external dialer...",
    "Wait for dial (%s sec)...",
    "This link appears to be an FTP folder. Do you want to browse it?",
    "Vantrel: Save file as...",
    "All files",
    "Find in log",
    "Text to find:",
    "Text '%s' not found.",
    "1 Block = %s bytes",
    "% complete",
    // 30-39
    "Hide &Vantrel",
    "Unknown",
    "Once at",
    "Daily at",
    "Every %d at %t",
    "Monthly at",
    "Yearly at",
    "Every",
    "Not specified",
    "Import incomplete file",
    // 40-49
    "Sorry, this file can not be imported because it was downloaded using multiple channels.",
    "Testing for reget...",
    "Unable to rename file",
    "Download of  this file can not be resumed. Restart downloading from begining?",
    "Do you want to quit?",
    "Start %s priority Projects",
    "Kb",
    "Do you want to delete '%s' item from history?",
    "Copy URL to clipboard",
    "Copy to clipboard",
    // 50-59
    "Search in history",
    "File '%s' not found.",
    "Path not found.",
    "Server can resume downloads",
    "Reget feature is probably not supported",
    "Average speed: %s bytes/sec",
    "bytes",
    "advanced info:",
    "Can not move or rename file",
    "Do you want to delete %s file(s) from projects list?",
    // 60-69
    "Multiple files selected",
    "and this file from the disk",
    // One message on two lines.
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    "File '%s' has been downloaded successfuly. Do you want to delete this link from the projects "
    "list",
    "Do you want to delete file '%s' from the projects list?",
    "Do you want to delete incomplete downloaded file '%s.Vantrel' from the disk?",
    "Do you want to delete complete downloaded file '%s' from the disk?",
    "Find in Projects list",
    "Error writing file:",
    "Error writing index file:",
    "Import URLs from file",
    // 70-79
    "Use the same properties for adding the rest of projects?",
    "There are no valid URLs. Please check the Integration | FileTypes section of the Options "
    "dialog.",
    "&Text Labels",
    "&Gray Buttons",
    "File",
    "URL",
    "Category",
    "Download directory",
    "Number of threads",
    "Last start time",
    // 80-89
    "Scheduled time",
    "File modification date",
    "Average speed",
    "Name",
    "Extensions",
    "Auto receive files",
    "New category name",
    "Do you want to delete '%s' category tree item?",
    "This project can not be resumed (Server doesn't support resume). Do you want to pause it?",
    "Yes",
    // 90-99
    "No",
    "Substrings",
    "Do you want to restart complete downloaded file",
    "Note: you are using the 'Monitor clicks with Ctrl+Alt keys only' mode.",
    "Integration test completed successfully.",
    "Speed limit:",
    "unlimited",
    "KByte(s) per second",
    "Vantrel Import links from file",
    "Please type the Web URL for the file selected. It needs for correct importing the relative "
    "links like '\\download\\file.zip' and for referer address",
    // 100-109
    "The file is too big",
    "Cannot find valid URL(s)",
    "Increase Project(s) Download Queue position",
    "Decrease Project(s) Download Queue position",
    "Increase Project(s) Download Priority value",
    "Decrease Project(s) Download Priority value",
    "The browser integration test failed. Please report your browser version and a description of "
    "the problem to the project's issue tracker.",
    "b/s",
    "Adding file:",
    "Length:",
    // 110-119
    "Date:",
    "This server will allow you to resume your downloads",
    "This server will not allow you to resume your downloads",
    "You can see file details in the Status bar",
    "Receiving file information has been cancelled by user",
    "Error receiving file information",
    "&Next >",
    "there is not enough of access rights for high-grade installation. Some features will be "
    "inaccessible. do you want to continue installation?",
    "You need to restart your computer in order to finish installation. Reboot now?",
    "Welcome",
    // 120-129
    "License Agreement",
    "Choose Destination Location",
    "Start Installation",
    "Installing",
    "Installation Complete",
    "&Finish >",
    "A problem occured during setup. Please make sure that you have enough free space, disk is not "
    "write-protected or the updated application is not currently loaded and run the installation "
    "again.",
    "Do you really want to completely remove %s?",
    "%s successfully removed from your system.",
    "Setup is not complete. If you quit the setup program now, the program will be not "
    "installed.||||You may run the setup program at a later time to complete installation.||||Do "
    "you really want to cancel installation?",
    // 130-139
    "",  // reserved
    "",  // reserved
    "",  // reserved
    "",  // reserved
    "",  // reserved
    "",  // reserved
    "",  // reserved
    "",  // reserved
    "",  // reserved
    "",  // reserved
    // 140-149
    "",  // reserved
    "Vantrel add projects preview",
    "enter the desired FTP site address and click Open",
    "Ready. Please enter FTP site address.",
    "Path",
    "Size",
    "Date, time",
    "Ratio",
    "Packed",
    "Attributes",
    // 150-159
    "Cannot retrive FTP folder contents",
    "Vantrel FTP folder view:",
    "file(s) selected for download, total size is",
    "You have no selected files to download (files with checked boxes). Do you want to close FTP "
    "Browser?",
    "Archive's comment",
    "All Projects",
    "Filters",
    "Other",
    "Other files",
    "Downloading",
    // 160-169
    "Running Projects",
    "Completed",
    "Completed Projects",
    "Incomplete",
    "Incomplete Downloads",
    "Scheduled Projects",
    "File '%s' import error: can not open file.",
    "Waiting for port resetting...",
    "Waiting between redial attempts",
    "sec",
    // 170-179
    "Attempt No %s.",
    "Modem connection established.",
    "Error",
    "Dialing...",
    "Cancel",
    "Vantrel Dialer",
    "Dialing aborted by user.",
    "No attempts left.",
    "Close",
    "not found. Dial up is not accessible.",
    // 180-189
    "Filter properties",
    "Filter &name:",
    "Project Filename, URL, Comment or Path contains substrings:",
    "Filter",
    "Filter name and substring includes.",
    "Default download directory for categories",
    "Connecting to",
    "File '%s' : HTTP 404 - file not found",
    "File '%s' : cannot connect to server",
    "Cancelled",
    // 190-199
    "The file '%s' appears to be a %s1 archives. Do you want to browse it?",
    "Vantrel archives preview",
    "File or incomplete downloaded file already exists. Download stopped (See Options | Download | "
    "Startup for details).",
    "%s1 of %s2 (%s3%) bytes read.",
    "%s bytes read.",
    "File '%s' : no connection attempts left.",
    "year",
    "Today",
    "Last Week",
    "%s Weeks Ago",
    // 200-209
    "You have already added that file. Do you want to add it again?",
    "Vantrel is not the default download manager on your computer.||Do you want to use it by "
    "default?",
    "OK",
    "Vantrel cannot register integration library.",
    "Internet Explorer Context menu integration and Netscape Navigator 1.x-4.x click monitoring "
    "will be turned off (look the Vantrel Options dialog, Integration Browsers section).",
    "Internet Explorer click monitoring will be turned off (look the Vantrel Options dialog, "
    "Integration Browsers section).",
    "NetCaptor click monitoring will be turned off (look the Vantrel Options dialog, Integration "
    "Browsers section).",
    "To enable integration, please check 'Load Browser Helper Objects' in the NetCaptor options "
    "dialog, 'General' section.",
    "NetCaptor browser integration",
    "Vantrel %s integration",
    // 210-219
    "Please close all %s browser windows (if any), then click Ok button.",
    "Cannot find %s browser installed on this computer. Do you want to browse for %s executable "
    "file?",
    "Browse for %s executable file",
    "Executable files",
    "Cannot find %s browser folder structure.",
    "Cannot copy Vantrel %s plugin to the plugin folder.",
    "Please restart your %s browser in order for the changes to take effect. Please see the 'Opera "
    "and Netscape Navigator 6 browser integration' help file topic for integration details and "
    "problems troubleshooting.",
    "System doesn't allow to remove Vantrel plugin for %s. Please restart Windows in order for the "
    "changes to take effect.",
    "Please restart your %s browser in order for the changes to take effect.",
    "+ &Vantrel: download this file",
    // 220-229
    "+ Vantrel: download &All files",
    "HTTP Proxy",
    "SOCKS Proxy",
    "HTTP Protocol",
    "FTP Protocol",
    "Proxy settings may not be needed when the browser integration supplies them.",
    "Vantrel has detected that you are probably using the following proxy server.||Do you want to "
    "use these settings in Vantrel?",
    "Proxy server detected",
    "Do you want to use the classic Download Queue feature instead of Download Priorities (you can "
    "change this setting later in the Options | Download | Startup section)?",
    "Web site",
    // 230-239
    "",  // reserved
    "Technical Support",
    "Uninstall Vantrel",
    "&Details",
    "Do not show this message again",
    "You cannot use the autoanswer '%s' for this question.",
    "Thread and connection properties",
    "Speed limit control settings",
    "Dialup networking properties",
    "Disconnect, exit and shutdown system",
    // 240-249
    "File downloading startup settings",
    "File downloading completition settings",
    "HTTP connection proxy properties",
    "FTP connection proxy properties",
    "Integration",
    "Browsers integration",
    "Clipboard",
    "File types",
    "Special settings that effect the entire program",
    "Confirmations",
    // 250-259
    "Do you want to shorten the history file?",
    "Please select an executable file",
    "Please select the antivirus program executable file",
    "Command line parameters",
    "Please type necessary antiviral program command-line parameters",
    "(file not found)",
    "File '%s' error: archives preview is impossible.",
    "This file can not be previewed. Do you want to download whole file?",
    "Vantrel Project Properties",
    "Do you want to change download directory for '%s1' category to '%s2'?",
    // 260-269
    "&Time:",
    "&Time interval(hh:mm):",
    "Default Project Properties",
    "Folder:",
    "Scheduler: Incorrect day settings",
    "Scheduler: specified time is over",
    "Error: Please enter a correct URL",
    "This project belongs to category '%s1'. Do you want to change download directory to '%s2'?",
    "",  // reserved
    "Do you want to keep the Vantrel settings in the registry for the next version installation?",
    // 270-279
    "To add command buttons, drag and drop commands onto a toolbar. To remove command buttons, "
    "drag them off a Toolbar. Right-click on a button for more options.",
    "Compressed",
    "Programs",
    "Multimedia",
    "When new Project added",
    "File download started",
    "File download stopped",
    "File successfully downloaded",
    "When error occurs",
    "Unnable to check if the import is possible",
    // 280-289
    "Test stopped.",
    "File is completely downloaded already.",
    "File already exists and will be autorenamed (See Options | Download | Startup for details).",
    "The file is too small. The number of threads reduced to %s. You may adjust the Minimal thread "
    "size.",
    "File download aborted by user.",
    "There was an error while downloading.",
    "Do you want to cancel operation?",
    "Connection time out",
    "Connection failed",
    "",  // reserved
    // 290-299
    "Thread %s",
    "",  // reserved
    "",  // reserved
    "You can open the bar again using the View | Explorer Bar in the main menu.",
    "This file cannot be imported because it doesn't contain the resume information.",
    "Preparing...",
    "Setup is not complete. If you quit the setup program now, the program will be not "
    "installed.||||You may run the setup program at a later time to complete installation.||||Do "
    "you really want to cancel installation?",
    "Nothing to unpack.",
    "Feel the maximum speed while downloading files",
    "Do you want to restore default file types?",
    // 300-309
    "Speed:   %s",
    "Vantrel Drop Box",
    "Projects: %s",
    "Total: %s",
    "Started: %s",
    "Do you want to restore the default settings?",
    "Sorry, but you do not have enough rights to complete this operation.||Please ask your "
    "administrator to perform the operation.",
    "Live stream",
    "RTSP connection proxy properties",
    "1 Block = %s Seconds",
    // 310-319
    "To be started: %s",
    "Sorry, but Windows is unable to create files larger than 4 Gbs on FAT32 disks.",
    "Do you want to choose another location to save the file?",
    "File is too big for the %s disk (requires NTFS file system).",
    "Your %s browser default profile was set up to prohibit web sites from installing "
    "software.||Please check %s checkbox under your default profile or your work profile.||Do you "
    "want to make this change automatically in your default profile?",
    " - (not detected)",
    "New version found:||%s||Do you want to download and install it?",
    "You have the most recent version of %s.",
    "(You have the \"%s\" option enabled)",
    "The new version adds useful buttons to the toolbar. However since you have upgraded from a "
    "previous version, they are invisible. To add them to the toolbar, please right-click the "
    "toolbar, select Customize. Then click the Commands tab. Drag the desired buttons and drop "
    "them on the toolbar.||||Another quick way is to reset the toolbar. Do you want to do this "
    "now?",
    // 320-329
    "New filter name",
    "Do you want to delete '%s' filter tree item?",
    "Do you want to cancel adding the other projects?",
    "&Add or Remove Buttons",
    "&Reset Toolbar",
    "More Buttons",
    "Are you sure you want to reset the changes made to the '%s' toolbar?",
    "Are you sure you want to delete the '%s' toolbar?",
    "A toolbar named '%s' already exists. Type another name.",
    "&Reset",
    // 330-339
    "&Delete",
    "Defa&ult style",
    "&Text Only (Always)",
    "Text &Only (in Menus)",
    "Image &and Text",
    "Begin a &Group",
    "Custom ",
    "Add Toolbar",
    "Rename Toolbar",
    "&Toolbar name:",
    // 340-349
    "Do you want to send the exception information to Corvano?",
    "",  // reserved
    "You cannot download %s now because it exceeds threads limit set by the Site Manager",
    "You cannot get the file information now because it exceeds threads limit set by the Site "
    "Manager",
    "Properties of the project had been changed by the Site Manager. Click X-button to close this "
    "panel.",
    "Unlimited",
    "From &comment (%s)",
    "&Default (%s)",
    "From &comment (e.g. %s)",
    "&Default (e.g. %s)",
    // 350-359
    "This method is supported only by Internet Explorer 6 or later.",
    "This is a SOLID archive. It requires to download all files before the selected one in order "
    "to unpack it.",
    "%s files found",
    "The whole file has already downloaded.",
    "To send the crash report, e-mail the details shown above to the project's support address and "
    "describe what you were doing when the error occurred.",
    "If you select \"No\", Vantrel will show you || only the files that were loaded so far.",
    "This will delete the record of the commands you've used in this application and restore the "
    "default set of visible commands to the menus and toolbars. It will not undo any explicit "
    "customizations.   Are you sure you want to proceed?",
    "Adding the link was ignored",
    "Click here to view the details.",
    "The file %s1 has changed. The server sends %s2 now. Do you want to download the new file?",
    // 360-369
    "HTML page",
    "CRC",
    "",  // reserved
    "",  // reserved
    "Resume",
    "Supported",
    "Not supported",
    "Downloaded %s",
    "Trash Can",
    "Deleted projects",
    // 370-376
    "Do you want to move\u00A0the selected\u00A0project to Trash Can?",
    "If you decide to restore a project, select the Trash Can category and click the\u00A0Restore "
    "button.",
    "Do you want to delete the selected\u00A0project from the Trash Can?",
    "Do you want to delete the selected\u00A0project and the downloaded file?",
    "Do you want to move\u00A0the selected\u00A0projects to Trash Can?",
    "Do you want to delete the selected\u00A0projects from the Trash Can?",
    "Do you want to delete the selected\u00A0projects and the downloaded files?",
};

}  // namespace vantrel
