// resource.h -- numbers of the settings dialog and its controls, shared by the resource script.
#define IDD_SETTINGS 113

#define IDC_FEW 1001
#define IDC_NORMALCOUNT 1002
#define IDC_MANY 1003
#define IDC_SLOW 1004
#define IDC_NORMALSPEED 1005
#define IDC_FAST 1006
#define IDC_SHOWFPS 1008
#define IDC_SHOWLOGO 1009
#define IDC_ADDRESS 1011
#define IDC_FLICKER 1012

#define IDC_STATIC (-1)
