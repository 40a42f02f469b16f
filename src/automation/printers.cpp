// Tevapi.Printers and its Printer objects: the installed printers and what the
// capability queries of tevapi64.dll say about each, read anew at every get
// (the driver may publish new values at any time).
#include "automation/classes.h"
#include "client/capabilities.h"
#include "client/printer_state.h"
#include "client/line_types.h"
#include "contract/numbers.h"
#include "tevapi.h"

namespace tev::automation {

using tev::contract::LineTypeBit;

// Numbers and names go through the same parser: a number is first written out in decimal, so 3 is
// parsed as the text "3". The result is nullopt for a value that is neither number nor text, and
// for text with characters that ToAnsi refuses.
std::optional<int32_t> JobLineTypeArg(const VARIANT& v) {
  std::optional<tev::client::LineChoice> choice;
  if (auto number = NumberArg(v)) {
    choice = tev::client::ParseLineType(std::to_string(*number));
  } else if (auto text = TextArg(v)) {
    const AnsiText name = ToAnsi(text->c_str(), text->size());
    if (name.refused.empty()) choice = tev::client::ParseLineType(name.text);
  }
  // A choice can parse and still carry no job type; it is refused just like text that does not
  // parse.
  if (!choice || !choice->job_type) return std::nullopt;
  return choice->job_type;
}

std::string LineTypeRule() {
  return "a line type is a number from 1 to 16 or a name (" + tev::client::JobLineTypeNames() +
         "), in any case, - or _ alike";
}

// Gives nullopt rather than a partly converted name, so that no query is made about a printer of
// another name.
std::optional<std::string> AnsiPrinterName(const std::wstring& name) {
  AnsiText t = ToAnsi(name.c_str(), name.size());
  if (!t.refused.empty()) return std::nullopt;
  return t.text;
}

namespace {

std::wstring DefaultPrinterName() {
  DWORD size = 0;
  // The first call only asks for the size in characters, ending zero included; it stays 0 when
  // there is no default printer.
  GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return {};
  std::wstring name(size, L'\0');
  if (!GetDefaultPrinterW(name.data(), &size)) return {};
  // Drops the ending zero that the size counted: for "Fax" the size is 4 and the string is cut to
  // 3. Left in, it would become part of the name.
  name.resize(wcslen(name.c_str()));
  return name;
}

std::vector<std::wstring> InstalledPrinters() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  // Called without a buffer to learn the bytes needed. If the list outgrows that size before the
  // second call, that call fails and the result is an empty list.
  EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  std::vector<std::wstring> names;
  // The structures and the names they point to lie in the buffer, so each name is copied before
  // the buffer goes. A null name becomes empty text, since a wstring must not be built from null.
  for (DWORD i = 0; i < count; ++i) names.emplace_back(info[i].pPrinterName ? info[i].pPrinterName : L"");
  return names;
}

// A context opened only to ask what has no query of its own; closed at once.
class ProbeContext {
 public:
  // Without a convertible name nothing is opened and the handle stays null, so callers test get()
  // before they use it.
  explicit ProbeContext(const std::optional<std::string>& name) : h_(name ? TevOpenEx(name->c_str()) : nullptr) {}
  // A copy would close the same handle a second time.
  ProbeContext(const ProbeContext&) = delete;
  ProbeContext& operator=(const ProbeContext&) = delete;
  ~ProbeContext() {
    if (h_) TevClose(h_);
  }
  TevHandle get() const { return h_; }

 private:
  TevHandle h_;
};

class Printer : public Dispatch<ITevPrinter> {
 public:
  // The converted name is made from the member name_, as the parameter has been moved from by
  // then. This relies on name_ being declared before ansi_.
  Printer(std::wstring name, bool is_default)
      : Dispatch(IID_ITevPrinter, "Tevapi.Printer"), name_(std::move(name)), ansi_(AnsiPrinterName(name_)),
        is_default_(is_default) {}

  STDMETHODIMP get_Name(BSTR* out) override { return PutText(out, name_); }
  STDMETHODIMP get_Supported(VARIANT_BOOL* out) override {
    return PutBool(out, ansi_ && TevCheckPrinterDriver(ansi_->c_str()) == 1);
  }
  STDMETHODIMP get_IsDefault(VARIANT_BOOL* out) override { return PutBool(out, is_default_); }
  STDMETHODIMP get_MaxDestinations(long* out) override {
    ProbeContext probe(ansi_);
    return PutNumber(out, probe.get() ? tev::client::MaxDestinations(probe.get()) : 0);
  }
  STDMETHODIMP get_LineTypes(long* out) override { return PutNumber(out, static_cast<long>(LineTypeSet())); }
  // Names come in ascending order of type number with one space between them; the text is empty
  // when the set is 0.
  STDMETHODIMP get_LineTypeNames(BSTR* out) override {
    const uint32_t set = LineTypeSet();
    std::string names;
    for (int32_t t = tev::client::kFirstJobLineType; t <= tev::client::kLastJobLineType; ++t) {
      if (!(set & LineTypeBit(t))) continue;
      if (!names.empty()) names += ' ';
      names += tev::client::JobLineTypeName(t);
    }
    return PutText(out, names);
  }
  // Only a known type that the printer does not offer gives false; an argument that names no job
  // line type raises an error. Refused text is tested first, so that it gets its own message.
  STDMETHODIMP OffersLineType(VARIANT line_type, VARIANT_BOOL* out) override {
    if (auto refused = RefusedText(line_type)) return RaiseText(*refused, "the line type");
    const auto type = JobLineTypeArg(line_type);
    if (!type) return Raise(TEV_ERR_PARAM, "the line type " + ShownValue(line_type) + ": " + LineTypeRule());
    return PutBool(out, (LineTypeSet() & LineTypeBit(*type)) != 0);
  }
  STDMETHODIMP get_Authentication(VARIANT_BOOL* out) override {
    return PutBool(out, ansi_ && TevCheckAuthentication(ansi_->c_str()) == 1);
  }
  STDMETHODIMP get_ResultMail(VARIANT_BOOL* out) override {
    return PutBool(out, ansi_ && TevCheckMailNotification(ansi_->c_str()) == 1);
  }
  // The answers of tevfax printers: tev::client::PinOf.
  STDMETHODIMP get_Pin(VARIANT_BOOL* out) override {
    ProbeContext probe(ansi_);
    return PutBool(out, probe.get() && tev::client::PinOf(probe.get()).takes_pin);
  }
  STDMETHODIMP get_PinOption(long* out) override {
    ProbeContext probe(ansi_);
    return PutNumber(out, probe.get() ? tev::client::PinOf(probe.get()).option : 0);
  }
  STDMETHODIMP get_DirectAddress(VARIANT_BOOL* out) override {
    // Here the answer 0 gives true, where the other checks look for 1, and it counts only after
    // the driver check has returned 1.
    return PutBool(out, ansi_ && TevCheckPrinterDriver(ansi_->c_str()) == 1 && TevCheckDirectAddress(ansi_->c_str()) == 0);
  }

 private:
  // A failed query and a name that cannot be converted both give the empty set, so callers report
  // no line types instead of an error.
  uint32_t LineTypeSet() const {
    int32_t set = 0;
    return ansi_ && TevGetLineType(ansi_->c_str(), &set) == TEV_OK ? static_cast<uint32_t>(set) : 0;
  }
  std::wstring name_;
  std::optional<std::string> ansi_;  // nullopt: the name has characters the library cannot take
  bool is_default_;
};

// Count, Item and the enumerator work from the names and the default read at creation or at the
// last Refresh, while DefaultName asks Windows each time. After the default changes, the two can
// differ until Refresh, and Printer objects already handed out keep their old flag.
class Printers : public Dispatch<ITevPrinters> {
 public:
  Printers() : Dispatch(IID_ITevPrinters, "Tevapi.Printers") { Refresh(); }

  STDMETHODIMP get_Count(long* out) override { return PutNumber(out, static_cast<long>(names_.size())); }
  // Item(1) is the first printer; Item("name") finds one by name.
  STDMETHODIMP get_Item(VARIANT index, ITevPrinter** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (auto number = NumberArg(index)) {
      // With 3 printers, 1 to 3 pass and Item(3) reads names_[2]. The lower bound also keeps 0 and
      // negative numbers from wrapping round in the unsigned index.
      if (*number < 1 || static_cast<size_t>(*number) > names_.size())
        return Raise(TEV_ERR_PARAM, "no printer at index " + std::to_string(*number) + " (there are " +
                                        std::to_string(names_.size()) + ", counted from 1)");
      return NewPrinter(names_[static_cast<size_t>(*number - 1)], out);
    }
    auto name = TextArg(index);
    if (!name) return Raise(TEV_ERR_PARAM, "Item " + ShownValue(index) + ": not an index from 1 or a printer name");
    // Compared wide, a name would end at a zero character.
    if (const size_t zero = ZeroAt(*name)) return RaiseZeroAt(zero, "the printer name");
    // Case is ignored, and the object carries the name as installed, not as the caller typed it.
    for (const std::wstring& n : names_)
      if (_wcsicmp(n.c_str(), name->c_str()) == 0) return NewPrinter(n, out);
    const std::string shown = Shown(*name);
    return Raise(TEV_ERR_PARAM, "no printer named \"" + shown + "\"" + tev::client::PrinterNameHint(shown.c_str()));
  }
  STDMETHODIMP get__NewEnum(IUnknown** out) override {
    std::vector<ComPtr<IDispatch>> items;
    // All Printer objects are made before the enumerator, so a Refresh during a loop does not
    // change what the loop sees. If one fails, those already collected go with the vector.
    for (const std::wstring& n : names_) {
      ITevPrinter* p = nullptr;
      if (FAILED(NewPrinter(n, &p))) return E_OUTOFMEMORY;
      items.push_back(ComPtr<IDispatch>::Adopt(p));
    }
    return NewEnumerator(std::move(items), out);
  }
  STDMETHODIMP get_DefaultName(BSTR* out) override { return PutText(out, DefaultPrinterName()); }
  STDMETHODIMP Refresh() override {
    names_ = InstalledPrinters();
    default_ = DefaultPrinterName();
    return S_OK;
  }

 private:
  HRESULT NewPrinter(const std::wstring& name, ITevPrinter** out) const {
    // With no default printer default_ is empty, so no printer with a name is marked.
    return NewObject<Printer>(out, name, _wcsicmp(name.c_str(), default_.c_str()) == 0);
  }

  std::vector<std::wstring> names_;
  std::wstring default_;
};

// The enumerator of every collection: a snapshot taken when it is asked for.
class VariantEnumerator : public IEnumVARIANT, private RefCounted {
 public:
  // Clone passes its own position as next; a new enumeration starts at 0.
  explicit VariantEnumerator(std::vector<ComPtr<IDispatch>> items, size_t next = 0)
      : items_(std::move(items)), next_(next) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IEnumVARIANT)) return E_NOINTERFACE;
    *out = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Up(); }
  STDMETHODIMP_(ULONG) Release() override { return Down(); }
  // Hands out up to wanted items and moves on by as many. With 3 items, position 2 and wanted 5,
  // it gives 1 item, returns S_FALSE and stands at 3.
  STDMETHODIMP Next(ULONG wanted, VARIANT* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG given = 0;
    for (; given < wanted && next_ < items_.size(); ++given, ++next_) {
      // The caller's array may be uninitialized, so each element is set up without freeing what it
      // seems to hold.
      VariantInit(&out[given]);
      V_VT(&out[given]) = VT_DISPATCH;
      V_DISPATCH(&out[given]) = items_[next_].get();
      // The VARIANT owns a reference of its own, which the caller releases when clearing it.
      items_[next_]->AddRef();
    }
    if (fetched) *fetched = given;
    return given == wanted ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    next_ = std::min(items_.size(), next_ + count);
    return next_ < items_.size() ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    next_ = 0;
    return S_OK;
  }
  // The copy lists the same Printer objects and starts at the current position, then moves
  // independently.
  STDMETHODIMP Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) VariantEnumerator(items_, next_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<ComPtr<IDispatch>> items_;
  size_t next_;
};

}  // namespace

// Takes the list by value and moves it into the enumerator, so later changes to the caller's
// collection do not reach it.
HRESULT NewEnumerator(std::vector<ComPtr<IDispatch>> items, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) VariantEnumerator(std::move(items));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreatePrinters(REFIID riid, void** out) {
  return CreateAs<Printers, ITevPrinters>(riid, out);
}

}  // namespace tev::automation
