/* The binary interface between the program and its plug-in libraries: a
   library exports "CreatePlugin", which fills an ICvPlugin pointer; the
   program hands the plug-in its host object through SetHost and calls Run.
   Both interfaces follow the IUnknown layout (QueryInterface, AddRef,
   Release first) with the platform's C calling convention. Plain C, so that
   plug-ins can be written in any language that speaks it. */
#ifndef CV_PLUGIN_INTERFACE_H
#define CV_PLUGIN_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CvGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} CvGuid;

typedef int32_t CvResult;
#define CV_S_OK ((CvResult)0)
#define CV_E_NOINTERFACE ((CvResult)0x80004002u)
#define CV_E_POINTER ((CvResult)0x80004003u)

/* {00000000-0000-0000-C000-000000000046} */
static const CvGuid IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
/* {55B0615B-C3A5-49FC-AF93-28C660FE89DC} */
static const CvGuid IID_ICvPluginHost = {0x55B0615B, 0xC3A5, 0x49FC, {0xAF, 0x93, 0x28, 0xC6, 0x60, 0xFE, 0x89, 0xDC}};

typedef struct ICvPluginHost ICvPluginHost;
typedef struct ICvPluginHostVtbl {
    CvResult (*QueryInterface)(ICvPluginHost* This, const CvGuid* Iid, void** Object);
    uint32_t (*AddRef)(ICvPluginHost* This);
    uint32_t (*Release)(ICvPluginHost* This);
} ICvPluginHostVtbl;
struct ICvPluginHost {
    const ICvPluginHostVtbl* lpVtbl;
};

typedef struct ICvPlugin ICvPlugin;
typedef struct ICvPluginVtbl {
    CvResult (*QueryInterface)(ICvPlugin* This, const CvGuid* Iid, void** Object);
    uint32_t (*AddRef)(ICvPlugin* This);
    uint32_t (*Release)(ICvPlugin* This);
    /* The host adds no reference for the pointer it hands over. */
    void (*SetHost)(ICvPlugin* This, ICvPluginHost* Host);
    void (*Run)(ICvPlugin* This);
} ICvPluginVtbl;
struct ICvPlugin {
    const ICvPluginVtbl* lpVtbl;
};

/* The export every plug-in library provides under the name "CreatePlugin". */
typedef void (*CvCreatePlugin)(ICvPlugin** Plugin);

#ifdef __cplusplus
}
#endif

#endif
