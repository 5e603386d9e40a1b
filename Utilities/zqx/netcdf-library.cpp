// SPDX-License-Identifier: MIT
// The netCDF library, loaded when a netCDF command first needs it rather than
// when zqx starts: zqx runs every other command on a system without it, and a
// netCDF command there says plainly which library is missing. Each netCDF
// function zqx calls is defined here with the library's own declaration and
// forwarded to the function of that name in the loaded library.
#include "netcdf-library.h"

#include <dlfcn.h>
#include <netcdf.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "command-line.h"

namespace zqxtool {

namespace {

// Keeps the outcome of one load of the shared library and hands out its functions by name. An nc_
// function below goes through ZQX_NETCDF_CALL, whose static pointer is filled on first use by
// netcdfFunction; that has requireNetcdfLibrary check the result kept by loadedLibrary, then looks
// the name up with dlsym. Later calls through the same forwarder use the stored pointer. A failed
// load or look-up surfaces as a CommandError, not as a netCDF status code. In this struct a null
// handle means the load failed, and only then is failure filled.
struct LoadedLibrary {
  void* handle = nullptr;
  std::string failure;  // why it could not be loaded
};

// The static is built once, even when several threads arrive together, and a failed load is kept
// as well: a library installed while zqx runs is not noticed until the next start. Nothing here
// calls dlclose, so addresses taken from the handle stay valid while the forwarders hold them.
const LoadedLibrary& loadedLibrary() {
  static const LoadedLibrary library = [] {
    LoadedLibrary loaded;
    // RTLD_NOW resolves the functions the library itself needs during the load, so an unresolved
    // one fails here with a reason instead of in the middle of a later call. RTLD_LOCAL keeps its
    // symbols out of the look-ups of libraries loaded afterwards.
    loaded.handle = dlopen(ZQX_NETCDF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (loaded.handle == nullptr) {
      // dlerror may return null, which a std::string must not be assigned from. Its text is copied
      // because a later dl call may overwrite it.
      const char* reason = dlerror();
      loaded.failure = reason != nullptr ? reason : "not found";
    }
    return loaded;
  }();
  return library;
}

template <typename Function>
Function netcdfFunction(const char* name) {
  // Must come before dlsym: glibc takes a null handle as RTLD_DEFAULT, a search through the whole
  // program, which could find the forwarder of the same name below and make it call itself. With
  // the real handle the search covers the library and its dependencies.
  requireNetcdfLibrary();
  void* const address = dlsym(loadedLibrary().handle, name);
  if (address == nullptr) {
    throw CommandError(std::string("the netCDF library ") + ZQX_NETCDF_SONAME + " has no " + name +
                       ": it is older than the one zqx was built with");
  }
  // Nothing checks the type at run time: Function comes from the netcdf.h of the build, so the
  // loaded library must have the same signatures.
  return reinterpret_cast<Function>(address);
}

}  // namespace

void requireNetcdfLibrary() {
  const LoadedLibrary& library = loadedLibrary();
  if (library.handle != nullptr) return;
  // Both macros must expand to string literals, since the compiler joins them with the text beside
  // them; failure adds the loader's own reason at run time.
  throw CommandError("netCDF files need the netCDF library " ZQX_NETCDF_SONAME
                     ", which is not installed here (" + library.failure +
                     "); install it (Debian and Ubuntu: apt install " ZQX_NETCDF_PACKAGE
                     ") to read and write netCDF files; every other command runs without it");
}

}  // namespace zqxtool

// Each call site's function is looked up once; a failed look-up is tried again at the next call.
#define ZQX_NETCDF_CALL(name)                                                                 \
  ([] {                                                                                       \
    static const auto function = zqxtool::netcdfFunction<decltype(&::name)>(#name);           \
    return function;                                                                          \
  }())

extern "C" {
// The first nc_abort(7) looks up "nc_abort", stores its address and calls it with 7; the second
// goes straight to the call. The parameters must match netcdf.h exactly, or the definition
// conflicts with the declaration there and does not compile.
int nc_abort(int ncid) { return ZQX_NETCDF_CALL(nc_abort)(ncid); }
int nc_close(int ncid) { return ZQX_NETCDF_CALL(nc_close)(ncid); }
int nc_create(const char* path, int cmode, int* ncidp) { return ZQX_NETCDF_CALL(nc_create)(path, cmode, ncidp); }
int nc_def_dim(int ncid, const char* name, std::size_t len, int* idp) { return ZQX_NETCDF_CALL(nc_def_dim)(ncid, name, len, idp); }
int nc_def_var(int ncid, const char* name, nc_type xtype, int ndims, const int* dimidsp, int* varidp) { return ZQX_NETCDF_CALL(nc_def_var)(ncid, name, xtype, ndims, dimidsp, varidp); }
int nc_def_var_chunking(int ncid, int varid, int storage, const std::size_t* chunksizesp) { return ZQX_NETCDF_CALL(nc_def_var_chunking)(ncid, varid, storage, chunksizesp); }
int nc_def_var_deflate(int ncid, int varid, int shuffle, int deflate, int deflate_level) { return ZQX_NETCDF_CALL(nc_def_var_deflate)(ncid, varid, shuffle, deflate, deflate_level); }
int nc_enddef(int ncid) { return ZQX_NETCDF_CALL(nc_enddef)(ncid); }
int nc_get_att_double(int ncid, int varid, const char* name, double* ip) { return ZQX_NETCDF_CALL(nc_get_att_double)(ncid, varid, name, ip); }
// Strings from nc_get_att_string are allocated inside the library, so they go back through this
// call to be released by the same allocator.
int nc_free_string(std::size_t len, char** data) { return ZQX_NETCDF_CALL(nc_free_string)(len, data); }
int nc_get_att_string(int ncid, int varid, const char* name, char** ip) { return ZQX_NETCDF_CALL(nc_get_att_string)(ncid, varid, name, ip); }
int nc_get_att_text(int ncid, int varid, const char* name, char* ip) { return ZQX_NETCDF_CALL(nc_get_att_text)(ncid, varid, name, ip); }
int nc_get_vara_double(int ncid, int varid, const std::size_t* startp, const std::size_t* countp, double* ip) { return ZQX_NETCDF_CALL(nc_get_vara_double)(ncid, varid, startp, countp, ip); }
int nc_get_vara_float(int ncid, int varid, const std::size_t* startp, const std::size_t* countp, float* ip) { return ZQX_NETCDF_CALL(nc_get_vara_float)(ncid, varid, startp, countp, ip); }
int nc_inq_att(int ncid, int varid, const char* name, nc_type* xtypep, std::size_t* lenp) { return ZQX_NETCDF_CALL(nc_inq_att)(ncid, varid, name, xtypep, lenp); }
int nc_inq_dimid(int ncid, const char* name, int* idp) { return ZQX_NETCDF_CALL(nc_inq_dimid)(ncid, name, idp); }
int nc_inq_dimlen(int ncid, int dimid, std::size_t* lenp) { return ZQX_NETCDF_CALL(nc_inq_dimlen)(ncid, dimid, lenp); }
int nc_inq_dimname(int ncid, int dimid, char* name) { return ZQX_NETCDF_CALL(nc_inq_dimname)(ncid, dimid, name); }
int nc_inq_format(int ncid, int* formatp) { return ZQX_NETCDF_CALL(nc_inq_format)(ncid, formatp); }
int nc_inq_nvars(int ncid, int* nvarsp) { return ZQX_NETCDF_CALL(nc_inq_nvars)(ncid, nvarsp); }
int nc_inq_unlimdim(int ncid, int* unlimdimidp) { return ZQX_NETCDF_CALL(nc_inq_unlimdim)(ncid, unlimdimidp); }
int nc_inq_var_chunking(int ncid, int varid, int* storagep, std::size_t* chunksizesp) { return ZQX_NETCDF_CALL(nc_inq_var_chunking)(ncid, varid, storagep, chunksizesp); }
int nc_inq_vardimid(int ncid, int varid, int* dimidsp) { return ZQX_NETCDF_CALL(nc_inq_vardimid)(ncid, varid, dimidsp); }
int nc_inq_varid(int ncid, const char* name, int* varidp) { return ZQX_NETCDF_CALL(nc_inq_varid)(ncid, name, varidp); }
int nc_inq_varname(int ncid, int varid, char* name) { return ZQX_NETCDF_CALL(nc_inq_varname)(ncid, varid, name); }
int nc_inq_varndims(int ncid, int varid, int* ndimsp) { return ZQX_NETCDF_CALL(nc_inq_varndims)(ncid, varid, ndimsp); }
int nc_inq_vartype(int ncid, int varid, nc_type* xtypep) { return ZQX_NETCDF_CALL(nc_inq_vartype)(ncid, varid, xtypep); }
int nc_open(const char* path, int mode, int* ncidp) { return ZQX_NETCDF_CALL(nc_open)(path, mode, ncidp); }
int nc_put_att_double(int ncid, int varid, const char* name, nc_type xtype, std::size_t len, const double* op) { return ZQX_NETCDF_CALL(nc_put_att_double)(ncid, varid, name, xtype, len, op); }
int nc_put_att_int(int ncid, int varid, const char* name, nc_type xtype, std::size_t len, const int* op) { return ZQX_NETCDF_CALL(nc_put_att_int)(ncid, varid, name, xtype, len, op); }
int nc_put_att_text(int ncid, int varid, const char* name, std::size_t len, const char* op) { return ZQX_NETCDF_CALL(nc_put_att_text)(ncid, varid, name, len, op); }
int nc_put_vara_double(int ncid, int varid, const std::size_t* startp, const std::size_t* countp, const double* op) { return ZQX_NETCDF_CALL(nc_put_vara_double)(ncid, varid, startp, countp, op); }
int nc_put_vara_float(int ncid, int varid, const std::size_t* startp, const std::size_t* countp, const float* op) { return ZQX_NETCDF_CALL(nc_put_vara_float)(ncid, varid, startp, countp, op); }
int nc_put_vara_int(int ncid, int varid, const std::size_t* startp, const std::size_t* countp, const int* op) { return ZQX_NETCDF_CALL(nc_put_vara_int)(ncid, varid, startp, countp, op); }
int nc_set_fill(int ncid, int fillmode, int* old_modep) { return ZQX_NETCDF_CALL(nc_set_fill)(ncid, fillmode, old_modep); }
int nc_set_var_chunk_cache(int ncid, int varid, std::size_t size, std::size_t nelems, float preemption) { return ZQX_NETCDF_CALL(nc_set_var_chunk_cache)(ncid, varid, size, nelems, preemption); }
const char* nc_strerror(int status) { return ZQX_NETCDF_CALL(nc_strerror)(status); }
}
