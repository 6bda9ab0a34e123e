/*
 * Declares Export, which implements IExport, IDispatch and IConnectionPointContainer in one class
 * whose only constructor is private. Every object is therefore created on the heap by create and
 * deleted when its inner IUnknown's count reaches zero. The public IUnknown methods forward to
 * controlling_ while OwnUnknown keeps the count, so aggregation changes only where the forwarding
 * goes.
 */
#pragma once
// Class Export ("Export Class"): IExport and IDispatch in one implementation, plus an
// IConnectionPointContainer without connection points. An object holds only its reference
// count; every property lives in the shared block.

#include "export/IExport.h"
#include "export/SharedExportData.h"
#include "runtime/ConnectionPoints.h"

class Export final : public IExport, public IConnectionPointContainer {
public:
    // Creates an object alone, or inside `outer`, which then controls its lifetime and identity.
    static HRESULT create(IUnknown* outer, REFIID riid, void** ppvObject);

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // The IDispatch methods route through Module's cached type info rather than a dispatch table
    // of their own.
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // Each pair is a one-line call to the static get or put with its own ExportSlot.
    HRESULT get_X_AxisStatus(LONG* pVal) override;
    HRESULT put_X_AxisStatus(LONG newVal) override;
    HRESULT get_Y_AxisStatus(LONG* pVal) override;
    HRESULT put_Y_AxisStatus(LONG newVal) override;
    HRESULT get_HighLimitThresholdStatusRegister(LONG* pVal) override;
    HRESULT put_HighLimitThresholdStatusRegister(LONG newVal) override;
    HRESULT get_NewUpdate(LONG* pVal) override;
    HRESULT put_NewUpdate(LONG newVal) override;
    HRESULT get_X_AxisSensorValue0(LONG* pVal) override;
    HRESULT put_X_AxisSensorValue0(LONG newVal) override;
    HRESULT get_X_AxisSensorValue1(LONG* pVal) override;
    HRESULT put_X_AxisSensorValue1(LONG newVal) override;
    HRESULT get_X_AxisSensorValue2(LONG* pVal) override;
    HRESULT put_X_AxisSensorValue2(LONG newVal) override;
    HRESULT get_X_AxisSensorValue3(LONG* pVal) override;
    HRESULT put_X_AxisSensorValue3(LONG newVal) override;
    HRESULT get_X_AxisSensorValue4(LONG* pVal) override;
    HRESULT put_X_AxisSensorValue4(LONG newVal) override;
    HRESULT get_Y_AxisSensorValue0(LONG* pVal) override;
    HRESULT put_Y_AxisSensorValue0(LONG newVal) override;
    HRESULT get_Y_AxisSensorValue1(LONG* pVal) override;
    HRESULT put_Y_AxisSensorValue1(LONG newVal) override;
    HRESULT get_Y_AxisSensorValue2(LONG* pVal) override;
    HRESULT put_Y_AxisSensorValue2(LONG newVal) override;
    HRESULT get_Y_AxisSensorValue3(LONG* pVal) override;
    HRESULT put_Y_AxisSensorValue3(LONG newVal) override;
    HRESULT get_Y_AxisSensorValue4(LONG* pVal) override;
    HRESULT put_Y_AxisSensorValue4(LONG newVal) override;
    HRESULT get_Y_AxisSensorValue5(LONG* pVal) override;
    HRESULT put_Y_AxisSensorValue5(LONG newVal) override;
    HRESULT get_Y_AxisSensorValue6(LONG* pVal) override;
    HRESULT put_Y_AxisSensorValue6(LONG newVal) override;

private:
    // The object's own IUnknown: answers queries and counts references even when the object is
    // aggregated, while the interfaces above delegate to whoever controls the object.
    class OwnUnknown final : public IUnknown {
    public:
        // Keeps a reference to the enclosing object, so Release can delete it and QueryInterface
        // can hand out its interfaces.
        explicit OwnUnknown(Export& object) : object_(object) {}
        HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
        ULONG AddRef() override;
        ULONG Release() override;

    private:
        Export& object_;
        // Starts at zero. create raises it before the first query and drops its own hold
        // afterwards, leaving exactly the caller's reference.
        ULONG refCount_ = 0;
    };

    // Private, as is the destructor: only create can build an object, and only OwnUnknown::Release
    // deletes it.
    explicit Export(IUnknown* outer);
    ~Export();

    // Static because no property is stored per object; both reach the block through Module.
    static HRESULT get(ExportSlot slot, LONG* pVal);
    static HRESULT put(ExportSlot slot, LONG newVal);

    // Must stay declared before controlling_, which the constructor may point at it.
    OwnUnknown own_;
    // Either the aggregating outer object or &own_. This object takes no reference on it.
    IUnknown* controlling_;
};
