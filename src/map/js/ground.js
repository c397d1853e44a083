// The ground under the route: a grid sheet, the source's tiles over it, and
// who made the tiles.

/* global onLeaflet, Vireo, MIN_ZOOM, MAX_ZOOM, GRID_MARGIN, GRID_IMAGE */

onLeaflet(function (L) {

    // The ground's grid, drawn on one sheet under the route, larger than
    // the view, which moves with the map: following the marker shifts it
    // as it is, and it is drawn anew only when the view nears its edge
    // (or the zoom changes). One sheet rather than an element per tile
    // keeps each step of the map cheap for the browser.
    var GridSheet = Vireo.GridSheet = L.Layer.extend({
        onAdd: function (map) {
            // Under every tile layer in the same pane: failed or missing
            // tiles leave the grid.
            this._sheet = L.DomUtil.create('div', 'leaflet-layer', map.getPane('tilePane'));
            this._sheet.style.zIndex = 0;
            this._sheet.style.backgroundImage = GRID_IMAGE;
            this._covers = null;
            this.place();
        },

        onRemove: function () {
            L.DomUtil.remove(this._sheet);
            this._sheet = null;
        },

        getEvents: function () {
            return {move: this.place, moveend: this.place, viewreset: this.place,
                    zoomend: this.place, resize: this.place};
        },

        // Covers the view and a margin with the sheet, unless it does.
        place: function () {
            var map = this._map;
            if (!map || !this._sheet)
                return;
            var view = map.getPixelBounds();
            var origin = map.getPixelOrigin();
            var zoom = map.getZoom();
            if (this._covers && this._zoom === zoom && this._origin.equals(origin) &&
                this._covers.contains(view))
                return;
            var size = view.getSize();
            var margin = L.point(Math.ceil(size.x * GRID_MARGIN),
                                 Math.ceil(size.y * GRID_MARGIN));
            var min = view.min.subtract(margin).divideBy(256).floor().multiplyBy(256);
            var max = view.max.add(margin).divideBy(256).ceil().multiplyBy(256);
            this._covers = L.bounds(min, max);
            this._zoom = zoom;
            this._origin = origin;
            this._sheet.style.width = (max.x - min.x) + 'px';
            this._sheet.style.height = (max.y - min.y) + 'px';
            L.DomUtil.setPosition(this._sheet, min.subtract(origin));
        }
    });

    Vireo.gridSheet = function () {
        return new GridSheet();
    };

    // Raster tiles from the source's address template, over the grid
    // sheet. Only the tiles the view shows are asked for, a new zoom's
    // when the zoom has settled; a few out of view are kept for a step
    // back. A tile that fails is hidden, so the grid shows there.
    var Tiles = Vireo.Tiles = L.TileLayer.extend({
        options: {
            minZoom: MIN_ZOOM,
            maxZoom: MAX_ZOOM,
            keepBuffer: 1,
            updateWhenZooming: false
        },

        initialize: function (url, options) {
            L.TileLayer.prototype.initialize.call(this, url, options);
            this.on('tileerror', this._hideTile, this);
        },

        // An address template with a name Leaflet has no value for gives
        // no address, hence a failed tile, instead of an exception.
        getTileUrl: function (coords) {
            try {
                return L.TileLayer.prototype.getTileUrl.call(this, coords);
            } catch (e) {
                return '';
            }
        },

        _hideTile: function (e) {
            if (e.tile)
                e.tile.style.visibility = 'hidden';
        }
    });

    Vireo.tiles = function (url, options) {
        return new Tiles(url, options);
    };

    // Who made the tiles, as plain text (it may come from a file), with
    // a link to their page when there is one; a click on it leaves the
    // map to the program, which opens the desktop's browser.
    var Attribution = Vireo.Attribution = L.Control.extend({
        options: {position: 'bottomright', text: '', url: ''},

        onAdd: function () {
            var box = L.DomUtil.create('div', 'leaflet-control-attribution vireo-attribution');
            L.DomEvent.disableClickPropagation(box);
            var holder = box;
            if (this.options.url) {
                holder = L.DomUtil.create('a', '', box);
                holder.href = this.options.url;
                holder.target = '_blank';
            }
            holder.textContent = this.options.text;
            return box;
        }
    });

    Vireo.attribution = function (options) {
        return new Attribution(options);
    };
});
