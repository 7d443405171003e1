#pragma once
// Reference-count interface of objects shared between the client thread and
// the request worker. Release destroys the object when the count drops to 0.
class IQXRefControl {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual ~IQXRefControl() {}
};
