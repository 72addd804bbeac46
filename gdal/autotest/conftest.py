# The markers GDAL's autotest knows, for the tests of this folder. Here a
# missing driver fails the test instead of skipping it: the suite exists to
# check the plugin of this build, so a plugin that does not load is a fault.
import pytest


@pytest.fixture(autouse=True)
def _require_driver(request):
    for marker in request.node.iter_markers("require_driver"):
        from osgeo import gdal

        name = marker.args[0]
        if gdal.GetDriverByName(name) is None:
            pytest.fail(
                f"GDAL has no driver {name}: is GDAL_DRIVER_PATH "
                f"({gdal.GetConfigOption('GDAL_DRIVER_PATH')}) the build's plugin folder?"
            )
