/*
 * Declares IExport as an abstract struct whose vtable the type library describes. After
 * IDispatch's methods, each property takes two slots, its get and then its put, so the property
 * with member id n has its get at slot 5 + 2n and its put at the slot after.
 */
#pragma once
// The dual interface of class Export, as its clients compile against it: IDispatch's seven
// slots, then a get and a put for each property in member-id order (1 to 16).

#include "export/LumenGuids.h"
#include "runtime/Automation.h"

struct IExport : IDispatch {
    // Slot 7, member id 1. Reordering or inserting a method here moves every later slot and makes
    // the check in ExportLayout.cpp fail.
    virtual HRESULT get_X_AxisStatus(LONG* pVal) = 0;
    virtual HRESULT put_X_AxisStatus(LONG newVal) = 0;
    virtual HRESULT get_Y_AxisStatus(LONG* pVal) = 0;
    virtual HRESULT put_Y_AxisStatus(LONG newVal) = 0;
    virtual HRESULT get_HighLimitThresholdStatusRegister(LONG* pVal) = 0;
    virtual HRESULT put_HighLimitThresholdStatusRegister(LONG newVal) = 0;
    virtual HRESULT get_NewUpdate(LONG* pVal) = 0;
    virtual HRESULT put_NewUpdate(LONG newVal) = 0;
    virtual HRESULT get_X_AxisSensorValue0(LONG* pVal) = 0;
    virtual HRESULT put_X_AxisSensorValue0(LONG newVal) = 0;
    virtual HRESULT get_X_AxisSensorValue1(LONG* pVal) = 0;
    virtual HRESULT put_X_AxisSensorValue1(LONG newVal) = 0;
    virtual HRESULT get_X_AxisSensorValue2(LONG* pVal) = 0;
    virtual HRESULT put_X_AxisSensorValue2(LONG newVal) = 0;
    // Member id 8, at slots 21 and 22.
    virtual HRESULT get_X_AxisSensorValue3(LONG* pVal) = 0;
    virtual HRESULT put_X_AxisSensorValue3(LONG newVal) = 0;
    virtual HRESULT get_X_AxisSensorValue4(LONG* pVal) = 0;
    virtual HRESULT put_X_AxisSensorValue4(LONG newVal) = 0;
    virtual HRESULT get_Y_AxisSensorValue0(LONG* pVal) = 0;
    virtual HRESULT put_Y_AxisSensorValue0(LONG newVal) = 0;
    virtual HRESULT get_Y_AxisSensorValue1(LONG* pVal) = 0;
    virtual HRESULT put_Y_AxisSensorValue1(LONG newVal) = 0;
    virtual HRESULT get_Y_AxisSensorValue2(LONG* pVal) = 0;
    virtual HRESULT put_Y_AxisSensorValue2(LONG newVal) = 0;
    virtual HRESULT get_Y_AxisSensorValue3(LONG* pVal) = 0;
    virtual HRESULT put_Y_AxisSensorValue3(LONG newVal) = 0;
    virtual HRESULT get_Y_AxisSensorValue4(LONG* pVal) = 0;
    virtual HRESULT put_Y_AxisSensorValue4(LONG newVal) = 0;
    virtual HRESULT get_Y_AxisSensorValue5(LONG* pVal) = 0;
    virtual HRESULT put_Y_AxisSensorValue5(LONG newVal) = 0;
    virtual HRESULT get_Y_AxisSensorValue6(LONG* pVal) = 0;
    virtual HRESULT put_Y_AxisSensorValue6(LONG newVal) = 0;

protected:
    // Protected and non-virtual, so a client cannot delete through IExport and ends an object's
    // life only with Release.
    ~IExport() = default;
};
