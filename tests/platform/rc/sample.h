// sample.h -- numbers for sample.rc.
#define IDD_PLAIN 7
#define IDD_EXTENDED (IDD_PLAIN + 1)
#define IDC_EDIT 200
#define IDC_STATIC -1
