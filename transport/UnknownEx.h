// The base of every component interface: Release and QueryInterface by interface id and
// version, the version rule that decides whether a query succeeds, and the generic creation
// helper that makes one component on the heap and holds its interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

namespace zenvo {

// A 128-bit interface id.
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};

  friend constexpr bool operator==(const Guid& a, const Guid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.data4[i] != b.data4[i]) return false;
    }
    return true;
  }
};

// The version every interface of the client implements (bytes 6, 1, 1, 0).
inline constexpr std::uint32_t kInterfaceVersion = 0x06010100;

// A query for `requested` is answered by an implementation of `implemented` when the highest,
// second-highest and lowest bytes agree and the requested third byte is not above the
// implemented one.
constexpr bool InterfaceVersionCompatible(std::uint32_t requested, std::uint32_t implemented) {
  if ((requested & 0xFF000000u) != (implemented & 0xFF000000u)) return false;
  if ((requested & 0x00FF0000u) != (implemented & 0x00FF0000u)) return false;
  if ((requested & 0x000000FFu) != (implemented & 0x000000FFu)) return false;
  return ((requested >> 8) & 0xFFu) <= ((implemented >> 8) & 0xFFu);
}

// Every component interface derives from IUnknownEx. Release destroys the object;
// QueryInterface returns the requested interface or null.
class IUnknownEx {
 public:
  static constexpr Guid kGuid{0x5FEEC21E, 0xDBF3, 0x46F0, {0x9F, 0x57, 0xD1, 0xCD, 0x71, 0x1C, 0x46, 0xDE}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  virtual void Release() = 0;
  virtual void* QueryInterface(const Guid& guid, std::uint32_t version) = 0;

 protected:
  ~IUnknownEx() = default;
};

// For QueryInterface implementations: whether a query names `Interface` in a compatible version.
template <typename Interface>
constexpr bool QueryMatches(const Guid& guid, std::uint32_t version) {
  return guid == Interface::kGuid && InterfaceVersionCompatible(version, Interface::kVersion);
}

// Asks `unknown` for `Interface` in its own version; null when it is not implemented.
template <typename Interface>
Interface* QueryInterfaceOf(IUnknownEx* unknown) {
  if (unknown == nullptr) return nullptr;
  return static_cast<Interface*>(unknown->QueryInterface(Interface::kGuid, Interface::kVersion));
}

// Creation helper: creates one `Class` on the heap, holds it through `Interface` and releases
// it when reset or destroyed. A failed creation leaves a description of the reason.
template <typename Interface, typename Class>
class CTempldateHelperStatic {
 public:
  CTempldateHelperStatic() = default;
  ~CTempldateHelperStatic() { CloseInstance(); }
  CTempldateHelperStatic(const CTempldateHelperStatic&) = delete;
  CTempldateHelperStatic& operator=(const CTempldateHelperStatic&) = delete;

  // Creates the component (releasing one held before); false on failure.
  bool CreateInstance() {
    CloseInstance();
    m_errorDescribe.clear();
    Class* object = nullptr;
    try {
      object = new Class();
    } catch (const std::exception& e) {
      Describe(e.what());
      return false;
    } catch (...) {
      Describe("未知错误");
      return false;
    }
    m_interface = static_cast<Interface*>(object->QueryInterface(Interface::kGuid, Interface::kVersion));
    if (m_interface == nullptr) {
      object->Release();
      Describe("接口查询失败");
      return false;
    }
    return true;
  }

  // Releases the held component.
  void CloseInstance() {
    if (m_interface != nullptr) {
      Interface* held = m_interface;
      m_interface = nullptr;
      held->Release();
    }
  }

  Interface* GetInterface() const { return m_interface; }
  Interface* operator->() const { return m_interface; }
  explicit operator bool() const { return m_interface != nullptr; }
  // The reason of the last failed creation ("" after a success).
  const std::string& GetErrorDescribe() const { return m_errorDescribe; }

 private:
  // The description has room for 128 characters (127 and the terminator).
  void Describe(const char* reason) {
    char text[512];
    std::snprintf(text, sizeof text, "由于“%s”，组件创建失败", reason);
    m_errorDescribe = CutToCharacters(text, 127);
  }

  static std::string CutToCharacters(const std::string& utf8, std::size_t count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
        if (chars == count) return utf8.substr(0, i);
        ++chars;
      }
    }
    return utf8;
  }

  Interface* m_interface = nullptr;
  std::string m_errorDescribe;
};

}  // namespace zenvo
