/*
 * Joins the automation objects to COM: it finds their type information, runs their calls through
 * it, reads VARIANT arguments and reports failures. InvokeByTypeInfo lets the type library convert
 * the arguments and call the method. A method that fails leaves its words in the thread's error
 * object through RaiseFor, and ToException moves them into EXCEPINFO for the script engine. When
 * the type library itself refuses an argument, the same path carries a description built by
 * comparing the arguments with the function's declared types. The type library and its interface
 * descriptions are loaded on first use and kept.
 */
#include "automation/com.h"

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <vector>

#include "tevapi_text.h"

namespace tev::automation {

std::atomic<long> g_live_objects{0};

std::wstring ModulePath() {
  HMODULE module = nullptr;
  // An address inside this code finds the module that contains it, even when another program's
  // process has loaded it. The reference count stays as it was, so there is nothing to free.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModulePath), &module);
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it gives an empty string just as a failure
  // does.
  return n > 0 && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

namespace {

// The embedded type library, loaded once for the life of the DLL.
ITypeLib* TypeLibrary() {
  // The static runs the load once. A failed load is remembered as null too and is not tried again.
  static ITypeLib* library = [] {
    const std::wstring path = ModulePath();
    ITypeLib* lib = nullptr;
    if (path.empty() || FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib))) return static_cast<ITypeLib*>(nullptr);
    return lib;
  }();
  return library;
}

}  // namespace

// The cache keeps the reference that GetTypeInfoOfGuid hands out, so a caller borrows the pointer
// and must not release it. A failed lookup is not cached and the next call repeats it.
ITypeInfo* TypeInfoOf(const IID& iid) {
  // A handful of interfaces: a short list beats a map.
  static std::mutex guard;
  static std::vector<std::pair<IID, ITypeInfo*>> cache;
  std::lock_guard<std::mutex> lock(guard);
  for (const auto& [known, info] : cache)
    if (IsEqualIID(known, iid)) return info;
  ITypeLib* lib = TypeLibrary();
  ITypeInfo* info = nullptr;
  if (!lib || FAILED(lib->GetTypeInfoOfGuid(iid, &info))) return nullptr;
  cache.emplace_back(iid, info);
  return info;
}

// Renders a script's value for an error message. References are followed first, so a by-reference
// variable shows what it holds.
std::string ShownValue(const VARIANT& v) {
  UniqueVariant plain, text;
  if (FAILED(VariantCopyInd(plain.get(), const_cast<VARIANT*>(&v)))) return "(unreadable)";
  const VARTYPE vt = V_VT(plain.get());
  if (vt == VT_EMPTY) return "Empty";
  if (vt == VT_NULL) return "Null";
  if (vt == VT_ERROR) return "(missing)";
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return "(an object)";
  if (vt & VT_ARRAY) return "(an array)";
  if (vt == VT_BSTR) {
    const BSTR b = V_BSTR(plain.get());
    return "\"" + Shown(std::wstring(b ? b : L"", b ? SysStringLen(b) : 0)) + "\"";
  }
  // The invariant locale keeps numbers the same whatever the user's regional settings: 1.5 does
  // not become 1,5.
  if (FAILED(VariantChangeTypeEx(text.get(), plain.get(), LOCALE_INVARIANT, 0, VT_BSTR))) return "(a value)";
  const BSTR b = V_BSTR(text.get());
  return Shown(std::wstring(b ? b : L"", b ? SysStringLen(b) : 0));
}

// The caller owns the result and frees it with SysFreeString. Text that is empty or cannot be
// converted gives an empty BSTR; null comes back only when the allocation fails.
BSTR ToBstr(const std::string& ansi) {
  if (ansi.empty()) return SysAllocString(L"");
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return SysAllocString(L"");
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (b) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), b, n);
  return b;
}

BSTR ToBstr(const wchar_t* text) { return SysAllocString(text ? text : L""); }

// Builds "name: detail", with the code's standard text when detail is empty, and leaves it as the
// thread's error object. If that object cannot be made, the caller still gets the HRESULT and,
// through raised, the words.
HRESULT RaiseFor(int32_t code, const IID& iid, const char* source, const std::string& detail,
                 std::string* raised) {
  const std::string description =
      std::string(TevResultName(code)) + ": " + (detail.empty() ? TevResultText(code) : detail.c_str());
  if (raised) *raised = description;
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.put()))) {
    UniqueBstr text(ToBstr(description));
    UniqueBstr from(ToBstr(std::string(source)));
    create->SetGUID(iid);
    create->SetSource(from.get());
    create->SetDescription(text.get());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.put()))))
      SetErrorInfo(0, info.get());
  }
  return HresultOf(code);
}

HRESULT RaiseZero(size_t position, const IID& iid, const char* source, const char* what, std::string* raised) {
  return RaiseFor(TEV_ERR_PARAM, iid, source, std::string(what) + " " + tev::client::ZeroWords(position), raised);
}

HRESULT RaiseUnconvertible(const AnsiText& t, const IID& iid, const char* source, const char* what,
                           std::string* raised) {
  return RaiseFor(TEV_ERR_PARAM, iid, source, std::string(what) + " " + tev::client::RefusalWords(t), raised);
}

namespace {

// What a parameter of this type takes, in a script writer's words.
const char* TypeWords(VARTYPE vt) {
  switch (vt) {
    case VT_I4: case VT_INT: return "a whole number from -2147483648 to 2147483647";
    case VT_BSTR: return "a text";
    case VT_BOOL: return "True or False";
    default: return "a value of the parameter's type";
  }
}

// The member's description of one function of the type library.
class FuncDescOf {
 public:
  // A property's get and put share one member id, so the invocation kind has to match as well. A
  // description that does not match is released at once, the match in the destructor.
  FuncDescOf(ITypeInfo* info, DISPID id, WORD flags) : info_(info) {
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return;
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    for (UINT i = 0; i < attr->cFuncs && !desc_; ++i) {
      FUNCDESC* d = nullptr;
      if (FAILED(info->GetFuncDesc(i, &d))) continue;
      const bool is_put = d->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF);
      if (d->memid == id && is_put == put) desc_ = d;
      else info->ReleaseFuncDesc(d);
    }
    info->ReleaseTypeAttr(attr);
  }
  ~FuncDescOf() {
    if (desc_) info_->ReleaseFuncDesc(desc_);
  }
  FuncDescOf(const FuncDescOf&) = delete;
  FuncDescOf& operator=(const FuncDescOf&) = delete;
  const FUNCDESC* get() const { return desc_; }

 private:
  // Borrowed without AddRef: the type info must outlive this object.
  ITypeInfo* info_;
  FUNCDESC* desc_ = nullptr;
};

std::string Narrow(BSTR b) { return b ? Shown(std::wstring(b, SysStringLen(b))) : std::string(); }

// "Resolution \"abc\": not a whole number from ..." for the first argument
// that does not convert to its parameter's type; empty when each does.
std::string DescribeRefusedArgument(ITypeInfo* info, DISPID id, WORD flags, const DISPPARAMS* params) {
  if (!params) return {};
  FuncDescOf func(info, id, flags);
  const FUNCDESC* d = func.get();
  if (!d) return {};
  BSTR names[16] = {};
  UINT named = 0;
  // The first name is the member's own, the parameters' follow. These BSTRs are freed at the end,
  // so the loop must not return early.
  info->GetNames(id, names, 16, &named);
  const std::string member = named ? Narrow(names[0]) : std::string("the call");
  std::string description;
  const bool put = d->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF);
  // In rgvarg the named arguments come first, then the positional ones in reverse. With three
  // arguments, one of them named, parameter 0 is at index 2 and parameter 1 at index 1.
  const UINT positional = params->cArgs - params->cNamedArgs;
  for (SHORT p = 0; p < d->cParams && description.empty(); ++p) {
    const ELEMDESC& e = d->lprgelemdescParam[p];
    const VARTYPE vt = e.tdesc.vt;
    if (vt == VT_VARIANT || vt == VT_PTR || (e.paramdesc.wParamFlags & PARAMFLAG_FOUT)) continue;
    const VARIANT* arg = nullptr;
    // The new value of a property is the last parameter and arrives as the named argument
    // DISPID_PROPERTYPUT, not by position.
    if (put && p == d->cParams - 1) {
      for (UINT n = 0; n < params->cNamedArgs; ++n)
        if (params->rgdispidNamedArgs[n] == DISPID_PROPERTYPUT) arg = &params->rgvarg[n];
    } else if (static_cast<UINT>(p) < positional) {
      arg = &params->rgvarg[params->cArgs - 1 - static_cast<UINT>(p)];
    }
    if (!arg) continue;
    UniqueVariant plain, converted;
    // Repeats the conversion to the declared type; an argument that passes is not the one to
    // blame.
    if (SUCCEEDED(VariantCopyInd(plain.get(), const_cast<VARIANT*>(arg))) &&
        SUCCEEDED(VariantChangeType(converted.get(), plain.get(), 0, vt)))
      continue;
    // A parameter without a name is shown by its number from 1: the second one becomes "(2)".
    const std::string what =
        put ? member : member + "(" + (static_cast<UINT>(p) + 1 < named ? Narrow(names[p + 1]) : std::to_string(p + 1)) + ")";
    description = what + " " + ShownValue(*arg) + ": not " + TypeWords(vt);
  }
  for (UINT n = 0; n < named; ++n) SysFreeString(names[n]);
  return description;
}

// Hands the description of the thread's IErrorInfo to the script engine in
// EXCEPINFO, where Err.Description and e.description read it.
HRESULT ToException(HRESULT hr, EXCEPINFO* excep) {
  if (!excep) return hr;
  *excep = EXCEPINFO{};
  excep->scode = hr;
  ComPtr<IErrorInfo> error;
  // GetErrorInfo also takes the error object off the thread, so a later call cannot report it
  // again.
  if (GetErrorInfo(0, error.put()) == S_OK && error) {
    error->GetDescription(&excep->bstrDescription);
    error->GetSource(&excep->bstrSource);
  }
  return DISP_E_EXCEPTION;
}

}  // namespace

HRESULT InvokeByTypeInfo(ITypeInfo* info, void* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* arg_err, const IID& iid, const char* source,
                         bool* argument_refused) {
  if (!info) return TYPE_E_CANTLOADLIBRARY;
  // Scripts call property gets with arguments as methods (JScript's
  // printers.Item(1) as a statement), and Wine's JScript asks for a
  // collection's enumerator (DISPID_NEWENUM) that way too: a method call may
  // always be served by the property get of the same name.
  if (flags & DISPATCH_METHOD) flags |= DISPATCH_PROPERTYGET;
  // Clears what an earlier call left behind, or its description could be attached to this call's
  // failure.
  SetErrorInfo(0, nullptr);
  const HRESULT hr = info->Invoke(self, id, flags, params, result, excep, arg_err);
  if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == DISP_E_BADVARTYPE) {
    // The type library refused an argument before any method of ours ran.
    const std::string why = DescribeRefusedArgument(info, id, flags, params);
    // Every checked argument converts, or the function is not found: the code is passed on
    // unchanged.
    if (why.empty()) return hr;
    if (argument_refused) *argument_refused = true;
    return ToException(RaiseFor(TEV_ERR_PARAM, iid, source, why), excep);
  }
  // Only FACILITY_ITF failures are turned into exceptions here. DISP_E_EXCEPTION already is one,
  // and other system codes go back as they are.
  if (SUCCEEDED(hr) || hr == DISP_E_EXCEPTION || HRESULT_FACILITY(hr) != FACILITY_ITF) return hr;
  // The method raised one of our errors.
  return ToException(hr, excep);
}

// An omitted argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND. Empty counts as missing too,
// Null does not.
bool IsMissing(const VARIANT& v) {
  const VARIANT* p = &v;
  if (V_VT(p) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(p)) p = V_VARIANTREF(p);
  return V_VT(p) == VT_EMPTY || (V_VT(p) == VT_ERROR && V_ERROR(p) == DISP_E_PARAMNOTFOUND);
}

// Null and omitted arguments give nullopt, while Empty converts to an empty text and a number to
// its digits.
std::optional<std::wstring> TextArg(const VARIANT& v) {
  UniqueVariant plain, text;
  if (FAILED(VariantCopyInd(plain.get(), const_cast<VARIANT*>(&v)))) return std::nullopt;
  if (V_VT(plain.get()) == VT_NULL || V_VT(plain.get()) == VT_ERROR) return std::nullopt;
  if (FAILED(VariantChangeType(text.get(), plain.get(), 0, VT_BSTR))) return std::nullopt;
  BSTR b = V_BSTR(text.get());
  return std::wstring(b ? b : L"", b ? SysStringLen(b) : 0);
}

// Has a value only when the text cannot be converted; nullopt means either convertible text or no
// text at all.
std::optional<AnsiText> RefusedText(const VARIANT& v) {
  std::optional<std::wstring> text = TextArg(v);
  if (!text) return std::nullopt;
  AnsiText t = ToAnsi(*text);
  if (t.refused.empty()) return std::nullopt;
  return t;
}

// Booleans, dates, Empty, Null and objects are refused, though VariantChangeType would convert
// some of them. Fractions are rounded, not refused.
std::optional<long> NumberArg(const VARIANT& v) {
  UniqueVariant plain, number;
  if (FAILED(VariantCopyInd(plain.get(), const_cast<VARIANT*>(&v)))) return std::nullopt;
  switch (V_VT(plain.get())) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_DECIMAL: case VT_CY:
      break;
    case VT_BSTR: {
      const BSTR b = V_BSTR(plain.get());
      const UINT n = b ? SysStringLen(b) : 0;
      // Nine digits at most, so the largest text, 999999999, fits in 32 bits. Signs, spaces and
      // exponents fail the digit test below.
      if (n == 0 || n > 9) return std::nullopt;
      for (UINT i = 0; i < n; ++i)
        if (b[i] < L'0' || b[i] > L'9') return std::nullopt;
      break;
    }
    default:
      return std::nullopt;
  }
  // Numbers outside the 32-bit range, such as 3000000000, fail here and give nullopt.
  if (FAILED(VariantChangeType(number.get(), plain.get(), 0, VT_I4))) return std::nullopt;
  return V_I4(number.get());
}

}  // namespace tev::automation
